// What the program trusts in a directory and a file it left for a later start: a directory
// of its own account that nobody else can write, and the age of a regular file of that
// account (never through a link, never a time ahead).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvalis-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void set_time(const std::string& p, time_t when) const {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    std::string dir;
};

TEST_F(PrivateFiles, ADirectoryIsPrivateOnlyWhenNobodyElseCanWriteIt) {
    struct Case {
        mode_t mode;
        bool is_private;
    };
    for (const Case c : {Case{0700, true}, Case{0755, true}, Case{0770, false}, Case{0702, false},
                         Case{01777, false}}) {
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        EXPECT_EQ(platform::private_directory(dir), c.is_private) << std::oct << c.mode;
    }
    ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
    std::filesystem::create_directory(path("inner"));
    std::filesystem::create_directory_symlink(path("inner"), path("link"));
    EXPECT_TRUE(platform::private_directory(path("inner")));
    EXPECT_FALSE(platform::private_directory(path("link")));
    EXPECT_FALSE(platform::private_directory(path("missing")));
    EXPECT_FALSE(platform::private_directory(""));
    std::ofstream(path("file")) << "x";
    EXPECT_FALSE(platform::private_directory(path("file")));
}

TEST_F(PrivateFiles, TheAgeOfARegularFileNeverALinkNorATimeAhead) {
    const time_t now = ::time(nullptr);
    std::ofstream(path("mark")) << "";
    set_time(path("mark"), now - 90);
    const auto age = platform::file_age_seconds(path("mark"));
    ASSERT_TRUE(age);
    EXPECT_GE(*age, 90u);
    EXPECT_LT(*age, 120u);

    set_time(path("mark"), now + 600);
    EXPECT_FALSE(platform::file_age_seconds(path("mark")));

    std::filesystem::create_symlink(path("target"), path("link"));
    std::ofstream(path("target")) << "";
    EXPECT_FALSE(platform::file_age_seconds(path("link")));
    EXPECT_TRUE(platform::file_age_seconds(path("target")));
    EXPECT_FALSE(platform::file_age_seconds(path("missing")));
    EXPECT_FALSE(platform::file_age_seconds(dir));
    if (::geteuid() == 0) {
        // Another account's file is not the program's.
        ASSERT_EQ(::chown(path("target").c_str(), 1, 1), 0);
        EXPECT_FALSE(platform::file_age_seconds(path("target")));
    }
}

// A picture written with --output: whole, under its name, with the mode any new file gets;
// where it cannot be, what had the name stays and nothing is left beside it.
TEST_F(PrivateFiles, AFileReplacedWholeOrNotAtAll) {
    const mode_t old_mask = ::umask(027);
    EXPECT_TRUE(platform::replace_file(path("picture.svg"), "first"));
    EXPECT_TRUE(platform::replace_file(path("picture.svg"), "second, longer"));
    ::umask(old_mask);
    std::ifstream in(path("picture.svg"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "second, longer");
    struct stat st {};
    ASSERT_EQ(::stat(path("picture.svg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    std::filesystem::create_directory(path("a directory"));
    EXPECT_FALSE(platform::replace_file(path("a directory"), "x"));
    EXPECT_TRUE(std::filesystem::is_directory(path("a directory")));
    EXPECT_FALSE(platform::replace_file(path("missing/picture.svg"), "x"));
    EXPECT_FALSE(platform::replace_file("", "x"));
    EXPECT_FALSE(platform::replace_file(path("slash/"), "x"));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 2);  // the picture and the directory: no temporary file left
}

}  // namespace
