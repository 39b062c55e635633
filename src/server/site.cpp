/*
 * Finds the file a request asks for and says whether the browser already holds it. A target is
 * first cut into decoded segments by site_path(), which refuses those that could not be a plain
 * name; Site::open() then walks these from a folder descriptor held for the object's life. The
 * result carries an open descriptor and the validators that not_modified() compares with the
 * request's headers.
 */
#include "server/site.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace zwerpel::server {
namespace {

// The value 0-15 of a hex digit in either case, or -1.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes one segment; nothing when a "%" is not followed by two
// hex digits, or the result is not UTF-8 (as a browser's decoder refuses).
std::optional<std::string> decode_segment(std::string_view part) {
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            out += part[i];
            continue;
        }
        // Both digits must lie inside the segment: "%4" at its end is refused.
        if (i + 2 >= part.size()) return std::nullopt;
        const int high = hex_value(part[i + 1]);
        const int low = hex_value(part[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash, which site_path() then refuses inside a segment.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Well-formed UTF-8 only: lead bytes with the right continuation bytes,
    // no overlong forms, surrogates or values past U+10FFFF.
    for (std::size_t i = 0; i < out.size();) {
        const auto byte = static_cast<unsigned char>(out[i]);
        int length = 0;
        // The bounds of the second byte, narrowed below for four lead bytes. After 0xE0 it starts
        // at 0xA0, because E0 9F BF would spell U+07FF, which fits in two bytes. Later bytes keep
        // the full range 0x80-0xBF.
        unsigned char low = 0x80, high = 0xBF;
        if (byte < 0x80) length = 1;
        else if (byte >= 0xC2 && byte <= 0xDF) length = 2;
        else if (byte == 0xE0) length = 3, low = 0xA0;
        else if (byte >= 0xE1 && byte <= 0xEC) length = 3;
        else if (byte == 0xED) length = 3, high = 0x9F;
        else if (byte >= 0xEE && byte <= 0xEF) length = 3;
        else if (byte == 0xF0) length = 4, low = 0x90;
        else if (byte >= 0xF1 && byte <= 0xF3) length = 4;
        else if (byte == 0xF4) length = 4, high = 0x8F;
        else return std::nullopt;
        // A sequence cut off by the end of the segment is refused before its bytes are read.
        if (i + static_cast<std::size_t>(length) > out.size()) return std::nullopt;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(out[i + static_cast<std::size_t>(k)]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return std::nullopt;
        }
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Folds the ASCII capitals of `text` alone, so `end` must be given in lower case.
bool ends_with_ci(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

}  // namespace

// "/a%20b/c.js?v=1" is cut to "/a%20b/c.js" and gives "a b" and "c.js"; "/" gives "index.html"
// alone.
std::optional<std::vector<std::string>> site_path(std::string_view target) {
    if (target.empty() || target[0] != '/') return std::nullopt;
    const auto cut = target.find_first_of("?#");
    const std::string_view raw = target.substr(0, cut);
    std::vector<std::string> segments;
    std::size_t at = 1;
    for (;;) {
        const auto slash = raw.find('/', at);
        const std::string_view part = raw.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at);
        const bool last = slash == std::string_view::npos;
        // Decoding comes after the split, so an encoded slash cannot make an extra segment; it
        // stays in the name and is refused below.
        const auto name = decode_segment(part);
        if (!name) return std::nullopt;
        if (name->empty() && last) break;  // a folder: its index.html
        // The length 3 is spelled out because the set holds a NUL, where a plain literal would
        // end. A NUL in a name would also cut the path short at the system call.
        if (name->empty() || *name == "." || *name == ".." || name->find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
            return std::nullopt;
        segments.push_back(*name);
        if (last) return segments;
        at = slash + 1;
    }
    segments.push_back("index.html");
    return segments;
}

const char* content_type(std::string_view name) {
    static const std::pair<std::string_view, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    // Goes by the last dot of the last path part, so "app.min.JS" is JavaScript. Names without a
    // listed extension get the general byte type.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && name.find('/', dot) == std::string_view::npos) {
        for (const auto& [extension, type] : kTypes)
            if (ends_with_ci(name, extension) && name.size() - dot == extension.size()) return type;
    }
    return "application/octet-stream";
}

const char* cache_control(std::string_view) { return "no-cache"; }

Site::Site(const std::string& root) {
    // The descriptor stands for the folder itself, not its path: later opens start there even when
    // the path is renamed. O_DIRECTORY makes the open fail on a plain file.
    root_fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd_ < 0) throw std::runtime_error(root + ": " + std::strerror(errno));
}

Site::~Site() {
    if (root_fd_ >= 0) close(root_fd_);
}

// Expects segments as site_path() returns them. Failure of whatever kind gives nothing, and the
// descriptor in the result passes to the caller.
std::optional<SiteFile> Site::open(const std::vector<std::string>& segments) const {
    std::string relative;
    for (const auto& segment : segments) relative += (relative.empty() ? "" : "/") + segment;
    // RESOLVE_BENEATH: the kernel refuses any step (a "..", an absolute or
    // outward symbolic link) that would leave the folder; links inside it
    // are followed. No /proc magic links either.
    open_how how{};
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the file type test
    // below then turns it away.
    how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(syscall(SYS_openat2, root_fd_, relative.c_str(), &how, sizeof how));
    // ENOSYS means the kernel lacks the call. Other errors, such as a missing file or a link
    // leading out, do not reach the fallback.
    if (fd < 0 && errno == ENOSYS) {
        // A kernel before 5.6: every segment opened alone, no link followed.
        int folder = dup(root_fd_);
        // Each step opens one segment from the folder before it and closes that folder, which is
        // why the walk starts from a duplicate: root_fd_ itself must stay open. A failed open
        // leaves -1 and ends the loop.
        for (std::size_t i = 0; folder >= 0 && i < segments.size(); ++i) {
            const bool last = i + 1 == segments.size();
            const int next = openat(folder, segments[i].c_str(),
                                    O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | (last ? 0 : O_DIRECTORY));
            close(folder);
            folder = next;
        }
        fd = folder;
    }
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Asks about the opened descriptor, not the path, so the answer concerns the very file that
    // will be read. Folders and devices are refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    SiteFile file;
    file.fd = fd;
    file.size = static_cast<std::uint64_t>(info.st_size);
    file.mtime = info.st_mtim.tv_sec;
    // 1200 bytes changed at second 5 plus 7 ns gives "1200-5.7". The nanoseconds tell apart two
    // builds within one second that have equal sizes.
    file.etag = "\"" + std::to_string(info.st_size) + "-" + std::to_string(info.st_mtim.tv_sec) + "." +
                std::to_string(info.st_mtim.tv_nsec) + "\"";
    file.last_modified = http_date(info.st_mtim.tv_sec);
    return file;
}

std::string http_date(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    // The text takes 29 characters and a NUL, as in "Thu, 01 Jan 1970 00:00:00 GMT" for 0.
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

std::optional<std::time_t> parse_http_date(std::string_view text) {
    // strptime's %a and %b follow the C locale, which the server keeps.
    std::tm utc{};
    const std::string copy(text);
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &utc);
    // Text left over after "GMT" is refused too.
    if (end == nullptr || *end != '\0') return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    return timegm(&utc);
}

bool not_modified(const SiteFile& file, std::string_view if_none_match, std::string_view if_modified_since) {
    if (!if_none_match.empty()) {
        if (if_none_match == "*") return true;
        // A list of tags, each perhaps weak (W/"..."): weak comparison.
        std::size_t at = 0;
        // Cutting at commas works because the tags made by Site::open() hold none. The quotes are
        // part of the comparison.
        while (at < if_none_match.size()) {
            auto comma = if_none_match.find(',', at);
            if (comma == std::string_view::npos) comma = if_none_match.size();
            std::string_view tag = if_none_match.substr(at, comma - at);
            while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t')) tag.remove_prefix(1);
            while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t')) tag.remove_suffix(1);
            if (tag.starts_with("W/")) tag.remove_prefix(2);
            if (tag == file.etag) return true;
            at = comma + 1;
        }
        // A list without a match settles it: the date is not looked at, even if it would say
        // unchanged.
        return false;
    }
    if (!if_modified_since.empty()) {
        const auto since = parse_http_date(if_modified_since);
        // Both sides are whole seconds, so the date sent as Last-Modified matches when it comes
        // back. An unreadable date counts as changed, and the file is sent again.
        return since && file.mtime <= *since;
    }
    return false;
}

}  // namespace zwerpel::server
