// The page's static site: which file a request's target names, opened so
// that nothing outside the site's folder is ever read, with its type and the
// validators (ETag, Last-Modified) that let a browser ask "changed since?".
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zwerpel::server {

// The path segments a target names inside the site, or nothing when the
// target is not a plain path (absolute form, "*"), cannot be decoded, or
// would leave the site: each segment is percent-decoded alone, and one that
// is empty (but the last), "." or "..", or holds a slash, a backslash or a
// NUL once decoded, is refused. A target ending in "/" names its index.html.
std::optional<std::vector<std::string>> site_path(std::string_view target);

// The Content-Type of a file by its name's extension.
const char* content_type(std::string_view name);
// The Cache-Control of a file: any file may be kept by the browser but is
// checked before each use, so a rebuilt site is seen at once and a file the
// browser holds costs a 304 instead of its bytes.
const char* cache_control(std::string_view name);

struct SiteFile {
    int fd = -1;             // open for reading, the caller closes it
    std::uint64_t size = 0;
    std::string etag;        // "size-mtime", quoted
    std::string last_modified;  // an HTTP date
    std::time_t mtime = 0;
};

class Site {
public:
    // Opens the site's folder; throws std::runtime_error when it cannot.
    explicit Site(const std::string& root);
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // The regular file at `segments`, opened beneath the site's folder: no
    // symbolic link may lead out of it (the kernel resolves beneath the
    // folder's descriptor). Nothing when there is no such file.
    std::optional<SiteFile> open(const std::vector<std::string>& segments) const;

private:
    int root_fd_ = -1;
};

// An HTTP date (RFC 9110 IMF-fixdate), and the other way (nothing when it is
// not one).
std::string http_date(std::time_t when);
std::optional<std::time_t> parse_http_date(std::string_view text);

// Whether a request with these validators (either may be empty) already
// holds `file`: If-None-Match decides when present, else If-Modified-Since.
bool not_modified(const SiteFile& file, std::string_view if_none_match, std::string_view if_modified_since);

}  // namespace zwerpel::server
