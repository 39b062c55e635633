// How a refused operation reports.
//
// No operation throws and none returns an error code to be checked on every
// call. An operation that cannot be carried out changes nothing, stores its
// error number in LastError and returns false (or, for operations with a
// result, a value the caller's next comparison will not match). The caller
// simply goes on with its next step. Only the high-score file code clears and
// reads LastError.
#pragma once

#include <cstdint>

namespace zwerpel {

// Number of the most recent failed operation; 0 until something fails or a
// caller clears it.
extern std::int16_t LastError;

namespace error {
inline constexpr std::int16_t IllegalFunctionCall = 5;  // argument out of range
inline constexpr std::int16_t Overflow = 6;             // real too large for its integer
inline constexpr std::int16_t BadFileNumber = 54;       // step on a file that is not open
inline constexpr std::int16_t DeviceFault = 57;
inline constexpr std::int16_t TooManyFiles = 67;
inline constexpr std::int16_t FileNotFound = 53;
inline constexpr std::int16_t WriteProtected = 70;
inline constexpr std::int16_t DiskNotReady = 71;
inline constexpr std::int16_t MediaError = 72;
inline constexpr std::int16_t PermissionDenied = 75;
inline constexpr std::int16_t PathNotFound = 76;
}  // namespace error

// Records a failure and returns false, so a refusal reads `return fail(5);`.
inline bool fail(std::int16_t number) {
    LastError = number;
    return false;
}

// Rounds to the nearest whole number, halves to even, the way every real is
// stored into an integer.
double round_half_even(double value);

// Stores a real into a signed 16-bit integer: false with error 6 when the
// rounded value does not fit; `out` is then untouched.
bool to_int16(double value, std::int16_t& out);

}  // namespace zwerpel
