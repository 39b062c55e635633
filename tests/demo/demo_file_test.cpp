// The demo file: what is written reads back the same, and every damaged or
// foreign file is refused with its own line, without a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo/demo_file.hpp"

namespace zwerpel::demo {
namespace {

Demo sample_demo() {
    Demo demo;
    demo.start_tick = 400'040;
    demo.seeds = {400'040, 401'917, 399'000};  // one past midnight's wrap comes out below the start
    demo.keys = {
        {1, false, 0, " "},
        {3, false, 2, "7"},
        {3, false, 2, "-"},
        {200, false, 151, extended_key(72)},
        {9000, true, 3000, "\x1b"},
    };
    demo.end_tick = 3001;
    demo.end = DemoEnd::GameOver;
    demo.name = "B\x94nus \xe1";  // code page 437 bytes
    demo.score = 1639;
    return demo;
}

// Puts the right length and checksum on bytes that were changed on
// purpose, so that only what the change made wrong is refused.
std::vector<std::uint8_t> resealed(std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() - 4);
    const auto length = static_cast<std::uint32_t>(bytes.size() + 4);
    for (int i = 0; i < 4; ++i) bytes[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    const std::uint32_t crc = crc32(bytes);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
}

std::string refusal(const std::vector<std::uint8_t>& bytes) {
    std::string why;
    const std::optional<Demo> demo = read_demo(bytes, why);
    if (demo) return "(read)";
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_FALSE(why.empty());
    return why;
}

TEST(DemoFile, WhatIsWrittenReadsBackTheSame) {
    const Demo demo = sample_demo();
    const std::vector<std::uint8_t> bytes = write_demo(demo);
    std::string why;
    const std::optional<Demo> back = read_demo(bytes, why);
    ASSERT_TRUE(back) << why;
    EXPECT_EQ(*back, demo);
    EXPECT_EQ(back->program_version, kProgramVersion);
    // Five keys, three seeds, a name: a few dozen bytes.
    EXPECT_LT(bytes.size(), 70u);
}

TEST(DemoFile, DamagedAndForeignFilesAreRefusedEachWithItsOwnLine) {
    const std::vector<std::uint8_t> good = write_demo(sample_demo());
    const auto changed = [&](auto change) {
        std::vector<std::uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    const auto with_demo = [](auto change) {
        Demo demo = sample_demo();
        change(demo);
        return write_demo(demo);
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string line;
    };
    // The key count is the varint just before the first key; a demo without
    // keys has it as the last byte before the checksum.
    std::vector<std::uint8_t> many_keys = with_demo([](Demo& d) { d.keys.clear(); });
    many_keys.erase(many_keys.end() - 5);
    for (const std::uint8_t b : {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}) many_keys.insert(many_keys.end() - 4, b);
    const std::vector<Case> cases = {
        {"nothing", {}, "Dit is geen ZWERPEL-demo."},
        {"another file", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "Dit is geen ZWERPEL-demo."},
        {"cut after the magic", std::vector<std::uint8_t>(good.begin(), good.begin() + 6),
         "De demo is onvolledig: het bestand houdt te vroeg op."},
        {"cut in the keys", std::vector<std::uint8_t>(good.begin(), good.end() - 9),
         "De demo is onvolledig: het bestand houdt te vroeg op."},
        {"cut by one byte", std::vector<std::uint8_t>(good.begin(), good.end() - 1),
         "De demo is onvolledig: het bestand houdt te vroeg op."},
        {"bytes after it", changed([](auto& b) { b.push_back(0); }), "De demo is beschadigd: er staan bytes na het einde."},
        {"a flipped bit in a key", changed([](auto& b) { b[b.size() - 7] ^= 0x10; }),
         "De demo is beschadigd: de controlesom klopt niet."},
        {"a flipped bit in the checksum", changed([](auto& b) { b.back() ^= 0x01; }),
         "De demo is beschadigd: de controlesom klopt niet."},
        {"a newer format", changed([](auto& b) { b[4] = 2; }),
         "Deze demo heeft formaat 2; dit programma leest alleen formaat 1."},
        {"gigabytes claimed", changed([](auto& b) { b[8] = 0x7f; }),
         "De demo zegt " + std::to_string(0x7f000000u + good.size()) +
             " bytes lang te zijn; een demo is nooit groter dan 1048576 bytes."},
        {"another program version", with_demo([](Demo& d) { d.program_version = "0.9"; }),
         std::string("Deze demo is gemaakt met ZWERPEL 0.9; dit is ZWERPEL ") + kProgramVersion +
             ", dat een ander spel kan spelen."},
        {"a key past the end", with_demo([](Demo& d) { d.end_tick = 2999; }),
         "De demo is beschadigd: een toets valt na het einde van het spel."},
        {"a look before the first", with_demo([](Demo& d) { d.keys[0].look = 0; }),
         "De demo is beschadigd: de toetsen staan niet op volgorde."},
        {"an unknown end", with_demo([](Demo& d) { d.end = static_cast<DemoEnd>(7); }),
         "De demo is beschadigd: het einde van het spel is onbekend."},
        {"more keys claimed than there is room for", resealed(many_keys),
         "De demo is beschadigd: hij noemt meer toetsen dan hij bevat."},
    };
    for (const Case& c : cases) EXPECT_EQ(refusal(c.bytes), c.line) << c.what;
}

TEST(DemoFile, NoFlippedBitAndNoCutGoesThrough) {
    const std::vector<std::uint8_t> good = write_demo(sample_demo());
    for (std::size_t at = 0; at < good.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::vector<std::uint8_t> bytes = good;
            bytes[at] ^= static_cast<std::uint8_t>(1 << bit);
            EXPECT_NE(refusal(bytes), "(read)") << "byte " << at << " bit " << bit;
            // Resealed, a flip is refused or read as another sane demo, never
            // a crash or a read past the end (the sanitizers watch).
            std::string why;
            (void)read_demo(resealed(bytes), why);
        }
        EXPECT_NE(refusal(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at))),
                  "(read)");
    }
}

}  // namespace
}  // namespace zwerpel::demo
