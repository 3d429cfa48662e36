// The Debian packages as an administrator gets them: both made by cpack from this build,
// each unpacked into a root of its own (dpkg-deb -x), its corvalis asked for its version,
// the example started through its corva in a terminal, its manual pages rendered without
// a warning; lintian finds nothing to warn about where it is installed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/batch_run.h"
#include "tests/e2e/program_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> find_program(const std::string& name) {
    for (const char* dir : {"/usr/bin", "/bin", "/usr/sbin", "/usr/local/bin"}) {
        const fs::path p = fs::path(dir) / name;
        if (fs::exists(p)) return p;
    }
    return std::nullopt;
}

// Both packages, made once for all the tests of this file.
class Packages {
public:
    static Packages& get() {
        static Packages made;
        return made;
    }
    bool ok = false;
    std::string why;  // what went wrong when not ok
    fs::path file(const std::string& package) const { return file_in(made_in, package); }

private:
    Packages() {
        // ctest makes them once, before these tests (the fixture test_packages_made).
        if (fs::exists(file_in(CORVALIS_TEST_PACKAGES, "corvalis")) &&
            fs::exists(file_in(CORVALIS_TEST_PACKAGES, "corvalis-bindery"))) {
            made_in = CORVALIS_TEST_PACKAGES;
            ok = true;
            return;
        }
        made_in = box.root() / "packages";
        const auto cpack = find_program("cpack");
        if (!cpack || !find_program("dpkg-deb")) {
            why = "cpack or dpkg-deb is missing";
            return;
        }
        Launch l;
        l.argv = {cpack->string(), "-G", "DEB", "-B", made_in.string()};
        l.directory = CORVALIS_BINARY_DIR;
        const BatchResult r = run_batch(l, box, Millis{300000});
        ok = r.code() == 0 && fs::exists(file("corvalis")) && fs::exists(file("corvalis-bindery"));
        if (!ok) why = "cpack failed:\n" + r.out + r.err;
    }
    static fs::path file_in(const fs::path& directory, const std::string& package) {
        return directory / (package + "_1.78_amd64.deb");
    }
    Sandbox box;
    fs::path made_in;
};

class PackageTest : public ProgramTest {
protected:
    std::string package() const { return GetParam() == "directory" ? "corvalis" : "corvalis-bindery"; }

    void SetUp() override {
        if (!Packages::get().ok) GTEST_FAIL() << Packages::get().why;
        root = box.root() / "root";
        fs::create_directories(root);
        Launch l;
        l.argv = {"/usr/bin/dpkg-deb", "-x", Packages::get().file(package()).string(), root.string()};
        const BatchResult r = run_batch(l, box);
        ASSERT_EQ(r.code(), 0) << r.err;
    }

    BatchResult run(const std::vector<std::string>& argv) {
        Launch l;
        l.argv = argv;
        return run_batch(l, box);
    }

    fs::path root;
};

TEST_P(PackageTest, TheUnpackedProgramsRun) {
    const BatchResult version = run({(root / "usr/bin/corvalis").string(), "--version"});
    EXPECT_EQ(version.code(), 0);
    EXPECT_EQ(version.out, GetParam() == "directory" ? "corvalis 1.78 (directory-services build)\n"
                                                     : "corvalis 1.78 (bindery build)\n");

    // The example as the package ships it, started through the package's corva.
    const fs::path example = root / "usr/share/doc/corvalis/examples/example.mnu";
    ASSERT_TRUE(fs::exists(example));
    for (const char* translated : {"example.ja.mnu", "example.ru.mnu"})
        EXPECT_TRUE(fs::exists(example.parent_path() / translated)) << translated;
    fs::copy_file(example, box.work() / "example.mnu");
    Launch l;
    l.argv = {"/bin/sh", (root / "usr/bin/corva").string(), "example.mnu"};
    Terminal& t = launch(l, Size{});
    ASSERT_TRUE(t.wait_for_text("Main Menu"));
    ASSERT_TRUE(t.wait_for_text("Show the date"));
    t.press(Key::Escape);
    ASSERT_TRUE(t.wait_for_text("Exit Menu?"));
    t.press(Key::Enter);
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 1);
    EXPECT_TRUE(clean_terminal(t));
    EXPECT_TRUE(box.leftovers().empty());

    // Stripped: the symbols of the build are not shipped.
    EXPECT_LT(fs::file_size(root / "usr/bin/corvalis"), 3u * 1024 * 1024);

    // What SHELL names in corva's kiosk, beside corva: it runs nothing it is given.
    const BatchResult refused = run({(root / "usr/bin/corva-noshell").string(), "-c", "echo ran"});
    EXPECT_EQ(refused.code(), 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "No shell here: this terminal is a kiosk.\n");

    // libpam and libldap are loaded when an option or a question needs them: the program
    // needs neither to start.
    if (const auto readelf = find_program("readelf")) {
        const BatchResult needed = run({readelf->string(), "-d", (root / "usr/bin/corvalis").string()});
        ASSERT_EQ(needed.code(), 0) << needed.err;
        EXPECT_NE(needed.out.find("(NEEDED)"), std::string::npos) << needed.out;
        EXPECT_EQ(needed.out.find("libpam"), std::string::npos) << needed.out;
        EXPECT_EQ(needed.out.find("libldap"), std::string::npos) << needed.out;
    }
}

// The PAM service of "#password $pam$": the system's own stacks, a configuration file of
// the package.
TEST_P(PackageTest, ThePamServiceIsAConfigurationFile) {
    const std::optional<std::string> service = box.read(root / "etc/pam.d/corvalis");
    ASSERT_TRUE(service);
    EXPECT_NE(service->find("\n@include common-auth\n"), std::string::npos) << *service;
    EXPECT_NE(service->find("\n@include common-account\n"), std::string::npos) << *service;
    EXPECT_EQ(fs::status(root / "etc/pam.d/corvalis").permissions(), fs::perms(0644));
    const BatchResult conffiles =
        run({"/usr/bin/dpkg-deb", "--info", Packages::get().file(package()).string(), "conffiles"});
    ASSERT_EQ(conffiles.code(), 0) << conffiles.err;
    EXPECT_EQ(conffiles.out, "/etc/pam.d/corvalis\n");
}

// mandoc's lint looks for the pages an .Xr names in the system's /usr/share/man (its
// database first, then the files) whatever it is told: the lint runs where that directory is
// the package's own pages with a database of their own, so that what the machine has
// installed (an older corvalis, a database that lacks it) counts for nothing.
constexpr const char* private_manual_script = R"(set -e
pages="$1"; shift
mount --bind "$pages" /usr/share/man
cd /usr/share/man
exec "$@"
)";

std::vector<std::string> with_private_manual(const fs::path& pages, const std::vector<std::string>& argv) {
    std::vector<std::string> out = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
    if (::geteuid() != 0) out.insert(out.begin() + 1, "--map-root-user");
    out.insert(out.end(), {"/bin/sh", "-c", private_manual_script, "corvalis-test-manual", pages.string()});
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

TEST_P(PackageTest, TheManualPagesRenderWithoutWarnings) {
    struct Page {
        fs::path installed;
        fs::path in_tree;  // under the lint's manual tree, by the name an .Xr gives
    };
    const Page pages[] = {{root / "usr/share/man/man1/corvalis.1.gz", "man1/corvalis.1"},
                          {root / "usr/share/man/man5/corvalis.mnu.5.gz", "man5/corvalis.mnu.5"},
                          {root / "usr/share/man/man1/corva.1.gz", "man1/corva.1"},
                          {root / "usr/share/man/man1/corva-noshell.1.gz", "man1/corva-noshell.1"}};
    const fs::path tree = box.root() / "manual";
    fs::create_directories(tree / "man1");
    fs::create_directories(tree / "man5");
    for (const Page& page : pages) {
        SCOPED_TRACE(page.installed.string());
        ASSERT_TRUE(fs::exists(page.installed));
        const BatchResult unpacked = run({"/bin/sh", "-c", "gzip -dc \"$0\" > \"$1\"",
                                          page.installed.string(), (tree / page.in_tree).string()});
        ASSERT_EQ(unpacked.code(), 0) << unpacked.err;
        if (const auto man = find_program("man")) {
            Launch l;
            l.argv = {man->string(), "-l", page.installed.string()};
            l.env_add = {{"MANWIDTH", "80"}, {"MAN_KEEP_STDERR", "1"}};
            const BatchResult shown = run_batch(l, box);
            EXPECT_EQ(shown.code(), 0);
            EXPECT_EQ(shown.err, "");
            EXPECT_NE(shown.out.find("corva"), std::string::npos);
        }
    }
    const auto mandoc = find_program("mandoc");
    const auto makewhatis = find_program("makewhatis");
    if (!mandoc || !makewhatis) GTEST_SKIP() << "mandoc is not installed";
    const BatchResult database = run({makewhatis->string(), tree.string()});
    ASSERT_EQ(database.code(), 0) << database.out << database.err;
    if (run(with_private_manual(tree, {"/bin/true"})).code() != 0)
        GTEST_SKIP() << "the manual pages are not linted: no private mount namespace (unshare) "
                        "in which /usr/share/man holds only the package's pages";
    const BatchResult lint = run(with_private_manual(
        tree, {mandoc->string(), "-T", "lint", "man1/corvalis.1", "man5/corvalis.mnu.5", "man1/corva.1",
                      "man1/corva-noshell.1"}));
    EXPECT_EQ(lint.code(), 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out + lint.err, "");
}

TEST_P(PackageTest, TheControlFieldsAndLintian) {
    const BatchResult fields = run({"/usr/bin/dpkg-deb", "-f", Packages::get().file(package()).string()});
    ASSERT_EQ(fields.code(), 0);
    const std::string other = GetParam() == "directory" ? "corvalis-bindery" : "corvalis";
    EXPECT_NE(fields.out.find("Package: " + package() + "\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Conflicts: " + other + "\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("Depends: libc6"), std::string::npos) << fields.out;
    // libldap is loaded only when a group question needs the directory.
    EXPECT_EQ(fields.out.find("Recommends: libldap") != std::string::npos, GetParam() == "directory")
        << fields.out;
    const size_t depends = fields.out.find("Depends:");
    const std::string depends_line = fields.out.substr(depends, fields.out.find('\n', depends) - depends);
    EXPECT_EQ(depends_line.find("ldap"), std::string::npos) << depends_line;
    EXPECT_EQ(depends_line.find("pam"), std::string::npos) << depends_line;

    const auto lintian = find_program("lintian");
    if (!lintian) GTEST_SKIP() << "lintian is not installed";
    const BatchResult r = run({lintian->string(), "--fail-on", "error,warning", "--tag-display-limit", "0",
                               Packages::get().file(package()).string()});
    EXPECT_EQ(r.code(), 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("W: "), std::string::npos) << r.out;
}

E2E_FOR_BOTH_BUILDS(PackageTest);

}  // namespace
}  // namespace e2e
