/*
 * Turns request bodies and query text into checked values, and table entries into JSON text. A
 * submission passes through in stages: parsing with a bound on nesting, a check of its shape, the
 * name rule, then the base64 decoder with its size limit. The first stage that fails ends the work
 * with a reason and a status for the answer. Nothing here keeps state between calls.
 */
#include "server/api.hpp"

#include <charconv>
#include <ctime>
#include <nlohmann/json.hpp>

#include "server/names.hpp"

namespace zwerpel::server {
namespace {

// A submission is an object of two strings; anything nested deeper is
// refused while it is read, before it is built.
constexpr int kMaxDepth = 2;
// Thrown from the parser's callback to stop the parse halfway; a type of its own keeps it apart
// from syntax errors.
struct TooDeep {};

std::string iso_date(std::int64_t seconds) {
    const std::time_t when = static_cast<std::time_t>(seconds);
    // gmtime_r fills a local tm, where gmtime would share one buffer between the connection
    // threads.
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

nlohmann::json entry_json(const Entry& entry) {
    return {{"rank", entry.rank}, {"name", entry.name}, {"score", entry.score}, {"date", iso_date(entry.date)},
            {"id", entry.id}};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text, std::size_t max_bytes) {
    // A cheap bound before anything is allocated. Padding can take up to 2 bytes off the last
    // group, hence the + 2; the exact size is checked at the end. With a limit of 65536, 87384
    // characters stand for up to 65538 bytes and pass here. Empty text decodes to an empty vector.
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > max_bytes + 2) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        int padding = 0;
        // Only the last group may be padded; an '=' elsewhere reaches value(), gives -1 and is
        // refused. TWE= makes the group 0x4D6100, so the bytes 4D 61; TWF= makes 0x4D6140, whose
        // low byte is not zero, and is refused.
        if (last && text[at + 3] == '=') padding = text[at + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text[at + static_cast<std::size_t>(i)];
            int v = 0;
            if (i >= 4 - padding) {
                if (c != '=') return std::nullopt;
            } else if ((v = value(c)) < 0) {
                return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        // The bits the padding leaves over must be zero (one text, one value).
        if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    if (out.size() > max_bytes) return std::nullopt;
    return out;
}

std::string encode_base64(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        // With one byte left, 4D, the group is 0x4D0000 and the text TQ==.
        const std::size_t left = bytes.size() - at;
        const std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16 |
                                    (left > 1 ? static_cast<std::uint32_t>(bytes[at + 1]) << 8 : 0) |
                                    (left > 2 ? bytes[at + 2] : 0);
        out += kAlphabet[group >> 18 & 63];
        out += kAlphabet[group >> 12 & 63];
        out += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::optional<Submission> read_submission(std::string_view body, std::string& why, unsigned& status) {
    nlohmann::json request;
    try {
        request = nlohmann::json::parse(body, [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
    } catch (const TooDeep&) {
        why = "Het verzoek moet een object met een naam en een demo zijn.";
        status = 400;
        return std::nullopt;
    } catch (const nlohmann::json::parse_error& error) {
        // Bad UTF-8 and bad syntax both arrive as parse_error, so the message has to tell them
        // apart.
        why = std::string(error.what()).find("UTF-8") != std::string::npos ? "Het verzoek is geen UTF-8."
                                                                           : "Het verzoek is geen JSON.";
        status = 400;
        return std::nullopt;
    }
    // operator[] throws on a non-object and would insert a null for an absent key, so both are
    // ruled out first.
    if (!request.is_object() || !request.contains("name") || !request.contains("demo") ||
        !request["name"].is_string() || !request["demo"].is_string()) {
        why = "Het verzoek moet een object met een naam en een demo zijn.";
        status = 400;
        return std::nullopt;
    }
    // The body has the right shape from here on, so refusals are 422. It stays 422 on success too:
    // read it only when nothing is returned.
    status = 422;
    Submission submission;
    const auto name = table_name(request["name"].get_ref<const std::string&>(), why);
    if (!name) return std::nullopt;
    submission.name = *name;
    const auto& text = request["demo"].get_ref<const std::string&>();
    if (text.size() > (kMaxDemoBytes + 2) / 3 * 4) {
        why = "De demo is langer dan " + std::to_string(kMaxDemoBytes) + " bytes.";
        return std::nullopt;
    }
    auto demo = decode_base64(text, kMaxDemoBytes);
    if (!demo) {
        why = "De demo is geen base64.";
        return std::nullopt;
    }
    if (demo->empty()) {
        why = "De demo is leeg.";
        return std::nullopt;
    }
    submission.demo = std::move(*demo);
    return submission;
}

std::string table_json(const std::vector<Entry>& entries) {
    // Starting from array() makes an empty table "[]"; a default json value would be written as
    // null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : entries) list.push_back(entry_json(entry));
    return list.dump();
}

std::string added_json(const Added& added) {
    nlohmann::json answer = entry_json(added.entry);
    answer["stored"] = added.stored;
    return answer.dump();
}

std::optional<int> list_length(const char* limit) {
    if (limit == nullptr) return kDefaultListLength;
    const std::string_view text(limit);
    int value = 0;
    // from_chars takes no leading blank or plus sign, and the test on end refuses trailing text
    // such as 10x. Empty text or a number too large for an int comes back as an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxListLength)
        return std::nullopt;
    return value;
}

}  // namespace zwerpel::server
