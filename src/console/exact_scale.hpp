// a * mul / div in whole numbers, exactly, with 64-bit arithmetic only (no
// 128-bit type, which 32-bit targets lack): the clock's ticks, the tones'
// lengths and the speaker's samples are such ratios of nanoseconds.
#pragma once

#include <cstdint>
#include <limits>

namespace zwerpel {

// Whether scale_exact(a, mul, add, div) is exact for every a: div > 0,
// mul >= 0, and (div - 1) * mul + |add| fits in 64 bits.
constexpr bool scale_exact_fits(std::int64_t mul, std::int64_t add, std::int64_t div) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (div <= 0 || mul < 0 || add == std::numeric_limits<std::int64_t>::min()) return false;
    const std::int64_t room = kMax - (add < 0 ? -add : add);
    return mul == 0 || div - 1 <= room / mul;
}

// (a * mul + add) / div as C++ divides whole numbers (toward zero), taken as
// if in unbounded integers; a quotient beyond 64 bits gives the nearest
// 64-bit value (the largest or the smallest). Needs scale_exact_fits.
//
// With a = q * div + r (q toward zero, r of a's sign), a * mul + add is
// q * mul * div + s with s = r * mul + add, which fits; so the quotient is
// n = q * mul + s / div plus the fraction (s % div) / div, and toward zero
// that fraction takes one off a positive n or adds one to a negative n when
// its sign is the other one.
constexpr std::int64_t scale_exact(std::int64_t a, std::int64_t mul, std::int64_t add, std::int64_t div) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t q = a / div;
    const std::int64_t s = (a % div) * mul + add;
    std::int64_t t = s / div;
    const std::int64_t u = s % div;
    std::int64_t n = 0;
    if (__builtin_mul_overflow(q, mul, &n)) {
        // q * mul lies beyond 64 bits; when t, of the other sign (from a
        // negative add), brings the sum back, one mul moves from q to t.
        if (q > 0 && t < 0) {
            --q;
            t += mul;
        } else if (q < 0 && t > 0) {
            ++q;
            t -= mul;
        }
        if (__builtin_mul_overflow(q, mul, &n)) return q < 0 ? kMin : kMax;
    }
    if (__builtin_add_overflow(n, t, &n)) return t < 0 ? kMin : kMax;
    if (n > 0 && u < 0) return n - 1;
    if (n < 0 && u > 0) return n + 1;
    return n;
}

}  // namespace zwerpel
