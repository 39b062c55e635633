#include "console/errors.hpp"

#include <cfenv>
#include <cmath>

#include "program/state.hpp"

namespace zwerpel {

std::int16_t LastError = 0;

namespace {
const ResetHook ErrorReset([] { LastError = 0; });
}  // namespace

double round_half_even(double value) {
    // nearbyint rounds in the current mode; the program never changes it from
    // round-to-nearest, which breaks ties towards the even neighbour.
    return std::nearbyint(value);
}

bool to_int16(double value, std::int16_t& out) {
    const double r = round_half_even(value);
    if (!(r >= -32768.0 && r <= 32767.0)) return fail(error::Overflow);
    out = static_cast<std::int16_t>(r);
    return true;
}

}  // namespace zwerpel
