// The site's files are opened beneath its folder: a symbolic link that
// leads out is refused wherever it stands, one inside is followed; only
// regular files are served.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "server/site.hpp"
#include "support/work_dir.hpp"

namespace zwerpel::server {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

TEST(Site, NothingOutsideItsFolderIsOpenedThroughALink) {
    ScopedTempDir dir;
    const auto root = dir.path() / "site";
    std::filesystem::create_directories(root / "sub");
    write_file((dir.path() / "secret.txt").string(), "SECRET");
    write_file((root / "sub" / "inside.txt").string(), "inside");
    std::filesystem::create_symlink("../secret.txt", root / "up.txt");
    std::filesystem::create_symlink((dir.path() / "secret.txt").string(), root / "absolute.txt");
    std::filesystem::create_symlink("/etc", root / "etc");
    std::filesystem::create_symlink("..", root / "sub" / "parent");
    std::filesystem::create_symlink("sub/inside.txt", root / "alias.txt");
    std::filesystem::create_symlink("../..", root / "sub" / "way-up");
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);

    const Site site(root.string());
    struct Case {
        std::vector<std::string> path;
        const char* content;  // nullptr: not opened
    };
    const Case cases[] = {
        {{"sub", "inside.txt"}, "inside"},
        {{"alias.txt"}, "inside"},
        {{"sub", "parent", "sub", "inside.txt"}, "inside"},
        {{"up.txt"}, nullptr},
        {{"absolute.txt"}, nullptr},
        {{"etc", "passwd"}, nullptr},
        {{"sub", "way-up", "secret.txt"}, nullptr},
        {{"sub"}, nullptr},
        {{"pipe"}, nullptr},
        {{"missing.txt"}, nullptr},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& part : c.path) name += "/" + part;
        const auto file = site.open(c.path);
        if (c.content == nullptr) {
            EXPECT_FALSE(file) << name;
            if (file) close(file->fd);
            continue;
        }
        ASSERT_TRUE(file) << name;
        char buffer[64] = {};
        EXPECT_EQ(read(file->fd, buffer, sizeof buffer - 1), static_cast<ssize_t>(std::strlen(c.content))) << name;
        EXPECT_STREQ(buffer, c.content) << name;
        close(file->fd);
    }
}

TEST(Site, TargetsNameSegmentsOrAreRefused) {
    using Segments = std::vector<std::string>;
    EXPECT_EQ(site_path("/"), Segments{"index.html"});
    EXPECT_EQ(site_path("/a/b.js?v=1#x"), (Segments{"a", "b.js"}));
    EXPECT_EQ(site_path("/sub/"), (Segments{"sub", "index.html"}));
    EXPECT_EQ(site_path("/%C3%A9t%C3%A9.txt"), Segments{"\xC3\xA9t\xC3\xA9.txt"});
    for (const char* bad : {"", "*", "a", "//", "/a//b", "/%", "/%4", "/%zz", "/%C3", "/%C0%AF", "/%ED%A0%80", "/..",
                            "/a/../b", "/.", "/%2e%2e/x", "/a%2fb", "/a%5cb", "/a%00b", "http://host/x"})
        EXPECT_FALSE(site_path(bad)) << bad;
}

TEST(Site, ValidatorsSayWhetherTheClientHoldsTheFile) {
    SiteFile file;
    file.etag = "\"12-1700000000.5\"";
    file.mtime = 1700000000;
    const std::string date = http_date(file.mtime);
    EXPECT_EQ(date, "Tue, 14 Nov 2023 22:13:20 GMT");
    EXPECT_EQ(parse_http_date(date), file.mtime);
    EXPECT_TRUE(not_modified(file, file.etag, ""));
    EXPECT_TRUE(not_modified(file, "\"x\", W/" + file.etag, ""));
    EXPECT_FALSE(not_modified(file, "\"x\"", date));  // a tag that differs decides, the date is not looked at
    EXPECT_TRUE(not_modified(file, "", date));
    EXPECT_FALSE(not_modified(file, "", http_date(file.mtime - 1)));
    EXPECT_FALSE(not_modified(file, "", "yesterday"));
    EXPECT_FALSE(not_modified(file, "", ""));
}

}  // namespace
}  // namespace zwerpel::server
