/*
 * Turns a Demo into bytes and back. write_demo puts a fixed header first, then a body of
 * length-prefixed texts and variable-length numbers, then a checksum over everything before it;
 * read_demo checks these layers from the outside in and walks the body with Reader in the same
 * field order, so a change to the layout has to be made on both sides. Seeds are stored relative
 * to the start tick and keys relative to the key before. The first failed check ends reading with
 * a message in `why` and no Demo.
 */
#include "demo/demo_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zwerpel::demo {

const char* const kProgramVersion = ZWERPEL_VERSION;

namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'Z', 'W', 'D', 'M'};
constexpr std::size_t kHeaderBytes = 9;  // magic, format version, total length
constexpr std::size_t kCrcBytes = 4;
// Each key takes at least a look, a tick and a code byte.
constexpr std::size_t kMinKeyBytes = 3;
// Looks and ticks of a game fit far below this; more is a damaged file, and
// keeping them small keeps every sum of them far from overflowing.
constexpr std::uint64_t kMaxCount = std::uint64_t{1} << 40;

// Low byte first, whatever the byte order of the machine; get_u32 reads it back the same way.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Seven bits a byte, lowest first, with the top bit set on each byte but the last: 300 becomes AC
// 02, and 0 still takes one byte.
void put_varint(std::vector<std::uint8_t>& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Interleaves the signs so that small values of either sign stay short as a varint: 0, -1, 1, -2
// become 0, 1, 2, 3.
std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The low bit holds the sign: for 3, 1 ^ -1 gives -2; for 2, 1 ^ 0 gives 1.
std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// The length goes in one byte, so `limit` must not exceed 255. A longer text is cut at `limit`
// bytes, which can split a multi-byte character.
void put_text(std::vector<std::uint8_t>& out, const std::string& text, std::size_t limit) {
    const std::size_t size = text.size() < limit ? text.size() : limit;
    out.push_back(static_cast<std::uint8_t>(size));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

// The caller must have checked that four bytes exist from `at`.
std::uint32_t get_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// Reads the body (after the header, before the checksum); every read says
// whether the bytes were there and sane.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> body) : body_(body) {}

    // Cannot wrap below zero, since at_ moves only after a check against what is left.
    std::size_t left() const { return body_.size() - at_; }
    bool done() const { return at_ == body_.size(); }

    bool byte(std::uint8_t& value) {
        if (left() < 1) return false;
        value = body_[at_++];
        return true;
    }

    // Reads at most ten bytes, so an endless run of continuation bits ends in failure. Values from
    // kMaxCount up are refused; for signed numbers the limit applies to the zigzag form, which
    // keeps them within 2^39 either way.
    bool varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            value |= std::uint64_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) return value < kMaxCount;
        }
        return false;
    }

    bool signed_varint(std::int64_t& value) {
        std::uint64_t raw = 0;
        if (!varint(raw)) return false;
        value = unzigzag(raw);
        return true;
    }

    bool text(std::string& value, std::size_t limit) {
        std::uint8_t size = 0;
        if (!byte(size) || size > limit || size > left()) return false;
        value.assign(reinterpret_cast<const char*>(body_.data() + at_), size);
        at_ += size;
        return true;
    }

private:
    std::span<const std::uint8_t> body_;
    std::size_t at_ = 0;
};

std::optional<Demo> refuse(std::string& why, std::string line) {
    why = std::move(line);
    return std::nullopt;
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
    // Built on the first call and kept; entry n is the effect of shifting byte n through the
    // register, so the loop below handles a byte per step instead of a bit.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> write_demo(const Demo& demo) {
    std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
    out.push_back(kFormatVersion);
    put_u32(out, 0);  // the length, filled in below
    put_text(out, demo.program_version, kMaxVersionBytes);
    put_varint(out, static_cast<std::uint64_t>(demo.start_tick));
    put_varint(out, static_cast<std::uint64_t>(demo.end_tick));
    out.push_back(static_cast<std::uint8_t>(demo.end));
    put_varint(out, zigzag(demo.score));
    put_text(out, demo.name, kMaxNameBytes);
    put_varint(out, demo.seeds.size());
    // Zigzag lets a seed lie before start_tick as well as after it.
    for (const std::int64_t seed : demo.seeds) put_varint(out, zigzag(seed - demo.start_tick));
    put_varint(out, demo.keys.size());
    std::uint64_t look = 0;
    std::int64_t tick = 0;
    for (const DemoKey& key : demo.keys) {
        // The waited flag shares a number with the step in look: from look 5 to a waited key in
        // look 8 gives 3 << 1 | 1 = 7. Steps are unsigned, so look and tick must never decrease
        // from key to key; a step back would wrap to a huge number that read_demo refuses.
        put_varint(out, (key.look - look) << 1 | (key.waited ? 1 : 0));
        put_varint(out, static_cast<std::uint64_t>(key.tick - tick));
        look = key.look;
        tick = key.tick;
        const std::uint8_t code = key.key.empty() ? 0 : static_cast<std::uint8_t>(key.key[0]);
        out.push_back(code);
        if (code == 0) out.push_back(key.key.size() > 1 ? static_cast<std::uint8_t>(key.key[1]) : 0);
    }
    const auto length = static_cast<std::uint32_t>(out.size() + kCrcBytes);
    // Filled in before the checksum is taken, because the checksum covers the length too. Offset 5
    // lies past the magic and the format byte.
    for (int i = 0; i < 4; ++i) out[5 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    put_u32(out, crc32(out));
    return out;
}

std::optional<Demo> read_demo(std::span<const std::uint8_t> bytes, std::string& why) {
    if (bytes.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
        return refuse(why, "Dit is geen ZWERPEL-demo.");
    if (bytes.size() < kHeaderBytes + kCrcBytes) return refuse(why, "De demo is onvolledig: het bestand houdt te vroeg op.");
    // Tested before length and checksum, so a demo of another format gets this message rather than
    // one about damage.
    if (bytes[4] != kFormatVersion)
        return refuse(why, "Deze demo heeft formaat " + std::to_string(bytes[4]) + "; dit programma leest alleen formaat " +
                               std::to_string(kFormatVersion) + ".");
    const std::uint32_t length = get_u32(bytes, 5);
    if (length > kMaxDemoBytes)
        return refuse(why, "De demo zegt " + std::to_string(length) + " bytes lang te zijn; een demo is nooit groter dan " +
                               std::to_string(kMaxDemoBytes) + " bytes.");
    if (length > bytes.size()) return refuse(why, "De demo is onvolledig: het bestand houdt te vroeg op.");
    if (length < bytes.size() || length < kHeaderBytes + kCrcBytes)
        return refuse(why, "De demo is beschadigd: er staan bytes na het einde.");
    // Past the tests above, length equals bytes.size() and is at least 13, so the subtractions
    // here and below cannot wrap.
    if (crc32(bytes.first(length - kCrcBytes)) != get_u32(bytes, length - kCrcBytes))
        return refuse(why, "De demo is beschadigd: de controlesom klopt niet.");

    Reader in(bytes.subspan(kHeaderBytes, length - kHeaderBytes - kCrcBytes));
    const std::string damaged = "De demo is beschadigd: ";
    Demo demo;
    if (!in.text(demo.program_version, kMaxVersionBytes)) return refuse(why, damaged + "de programmaversie ontbreekt.");
    if (demo.program_version != kProgramVersion)
        return refuse(why, "Deze demo is gemaakt met ZWERPEL " + demo.program_version + "; dit is ZWERPEL " +
                               kProgramVersion + ", dat een ander spel kan spelen.");
    std::uint64_t start = 0;
    std::uint64_t end_tick = 0;
    std::uint8_t end = 0;
    std::int64_t score = 0;
    if (!in.varint(start) || !in.varint(end_tick) || !in.byte(end) || !in.signed_varint(score))
        return refuse(why, damaged + "de kop is onleesbaar.");
    if (end != static_cast<std::uint8_t>(DemoEnd::GameOver) && end != static_cast<std::uint8_t>(DemoEnd::BrokenOff))
        return refuse(why, damaged + "het einde van het spel is onbekend.");
    // The signed varint reaches beyond 32 bits, so the range is tested before the narrowing cast.
    if (score < INT32_MIN || score > INT32_MAX) return refuse(why, damaged + "de score is onmogelijk.");
    demo.start_tick = static_cast<std::int64_t>(start);
    demo.end_tick = static_cast<std::int64_t>(end_tick);
    demo.end = static_cast<DemoEnd>(end);
    demo.score = static_cast<std::int32_t>(score);
    if (!in.text(demo.name, kMaxNameBytes)) return refuse(why, damaged + "de naam is onleesbaar.");

    std::uint64_t count = 0;
    if (!in.varint(count)) return refuse(why, damaged + "de zaden zijn onleesbaar.");
    // Each seed takes at least one byte, so a count above the bytes left cannot be true; testing
    // it before reserve keeps a false count from causing a huge allocation.
    if (count > kMaxSeeds || count > in.left()) return refuse(why, damaged + "hij noemt meer zaden dan hij bevat.");
    demo.seeds.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::int64_t offset = 0;
        if (!in.signed_varint(offset)) return refuse(why, damaged + "de zaden zijn onleesbaar.");
        demo.seeds.push_back(demo.start_tick + offset);
    }

    if (!in.varint(count)) return refuse(why, damaged + "de toetsen zijn onleesbaar.");
    // The same test for keys, by their smallest size: 10 bytes left allow at most 3 keys.
    if (count > in.left() / kMinKeyBytes) return refuse(why, damaged + "hij noemt meer toetsen dan hij bevat.");
    demo.keys.reserve(count);
    // Declared outside the loop since look and tick add up from one key to the next, undoing the
    // steps write_demo stored.
    DemoKey key;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t look_step = 0;
        std::uint64_t tick_step = 0;
        std::uint8_t code = 0;
        if (!in.varint(look_step) || !in.varint(tick_step) || !in.byte(code))
            return refuse(why, damaged + "de toetsen zijn onleesbaar.");
        const bool waited = (look_step & 1) != 0;
        look_step >>= 1;
        // Keys of one look come in order: those taken at once, then those
        // taken after its wait; the first look is 1.
        if ((i == 0 && look_step == 0) || (look_step == 0 && key.waited && !waited))
            return refuse(why, damaged + "de toetsen staan niet op volgorde.");
        key.look += look_step;
        key.waited = waited;
        key.tick += static_cast<std::int64_t>(tick_step);
        // Tested after every addition, so both sums are below 2^40 when the next step, itself
        // below 2^40, is added.
        if (key.look >= kMaxCount || key.tick >= static_cast<std::int64_t>(kMaxCount))
            return refuse(why, damaged + "de toetsen zijn onleesbaar.");
        if (key.tick > demo.end_tick) return refuse(why, damaged + "een toets valt na het einde van het spel.");
        if (code != 0) {
            key.key.assign(1, static_cast<char>(code));
        } else {
            std::uint8_t scan_code = 0;
            if (!in.byte(scan_code)) return refuse(why, damaged + "de toetsen zijn onleesbaar.");
            key.key = extended_key(scan_code);
        }
        demo.keys.push_back(key);
    }
    if (!in.done()) return refuse(why, damaged + "er staan bytes na de laatste toets.");
    return demo;
}

}  // namespace zwerpel::demo
