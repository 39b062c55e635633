// The one UTF-8 decoder: well-formed text decodes as it is, and each
// ill-formed part becomes one U+FFFD without swallowing what follows.
#include "console/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437.hpp"

namespace zwerpel::utf8 {
namespace {

constexpr char32_t R = kReplacement;

std::string hex(std::string_view bytes) {
    std::string out;
    for (const char ch : bytes) out += "\\x" + std::to_string(static_cast<unsigned char>(ch));
    return out;
}

TEST(Utf8Decode, WellAndIllFormedSequences) {
    const struct {
        const char* what;
        std::string bytes;
        std::u32string expected;
    } cases[] = {
        {"empty", "", U""},
        {"ASCII and the control codes", std::string("a\0\x7f", 3), std::u32string(U"a\0\x7f", 3)},
        {"two bytes, lowest and highest", "\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
        {"three bytes, lowest and highest", "\xE0\xA0\x80\xEF\xBF\xBF", U"\u0800\uFFFF"},
        {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", U"\uD7FF\uE000"},
        {"four bytes, lowest and highest", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
        {"code page 437's own", "é╔═☺", U"é╔═☺"},
        // Bytes that cannot start a sequence: one replacement each.
        {"continuation bytes alone", "\x80\xBF" "a", {R, R, U'a'}},
        {"C0 and C1 (overlong two-byte leads)", "\xC0\xAF\xC1\x81", {R, R, R, R}},
        {"F5-FF", "\xF5\x80\xFF" "a", {R, R, R, U'a'}},
        // Overlong, surrogate and too-large forms stop at their second byte.
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        {"a surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        // Cut short: the lead and the continuations that fit are one part,
        // and the byte that ends it starts the next character.
        {"a two-byte lead at the end", "a\xC3", {U'a', R}},
        {"a two-byte lead before ASCII", "\xC3" "A", {R, U'A'}},
        {"three bytes cut after two", "\xE2\x95" "A", {R, U'A'}},
        {"four bytes cut after three", "\xF0\x9F\x98", {R}},
        {"a lead before another lead", "\xE2\xC3\xA9", {R, U'é'}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.what << ": " << hex(c.bytes);
}

TEST(Utf8Decode, DecodeFirstTellsHowManyBytesItTook) {
    EXPECT_EQ(decode_first("\xF0\x9F\x98\x80!").length, 4u);
    EXPECT_EQ(decode_first("\xF0\x9F\x98!").length, 3u);
    EXPECT_EQ(decode_first("\xFF!").length, 1u);
}

TEST(Utf8Encode, EveryLengthRoundTrips) {
    for (const char32_t point : {U'\0', U'A', U'\u00E9', U'\u2550', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
        std::string bytes;
        append(bytes, point);
        EXPECT_EQ(decode(bytes), std::u32string(1, point)) << static_cast<unsigned long>(point);
    }
}

TEST(Cp437FromUtf8, EachIllFormedPartBecomesOneQuestionMark) {
    // A stray byte no longer takes the next character with it.
    EXPECT_EQ(cp437("\x80" "A\xC3"), "?A?");
    EXPECT_EQ(cp437("\xE2\x95" "A"), "?A");
    EXPECT_EQ(cp437("╔═╗ beïnvloeden"), std::string("\xC9\xCD\xBB be\x8Bnvloeden"));
}

}  // namespace
}  // namespace zwerpel::utf8
