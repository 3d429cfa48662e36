// The output's control strings from terminfo: moves, erases and colours give exactly the
// bytes terminfo's own expansion of the capability gives, for the terminal types of the
// system's database, whichever way the output makes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/terminfo.h"

namespace {

using platform::ColorLevel;

// Pairs a terminfo capability name with a pointer to the member that should produce it, so one
// loop can check all the single-argument strings on whichever TerminalStrings is current.
struct One {
    const char* capability;
    std::function<std::string(int)> platform::TerminalStrings::*field;
};

TEST(Terminfo, StringsAreTheCapabilitiesAsTerminfoExpandsThem) {
    // The loads are given /dev/null, so the test doesn't need to run on a terminal.
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const One ones[] = {
        {"hpa", &platform::TerminalStrings::column_address},
        {"vpa", &platform::TerminalStrings::row_address},
        {"cuf", &platform::TerminalStrings::right},
        {"cub", &platform::TerminalStrings::left},
        {"cud", &platform::TerminalStrings::down},
        {"cuu", &platform::TerminalStrings::up},
        {"ech", &platform::TerminalStrings::erase_chars},
    };
    int loaded = 0;
    for (const char* type : {"xterm-256color", "xterm", "linux", "vt100", "vt220", "screen",
                             "screen-256color", "tmux-256color", "rxvt", "rxvt-unicode", "ansi",
                             "cons25", "sun", "wy50", "adm3a"}) {
        platform::LoadedTerminfo* description = platform::load_terminfo(type, fd);
        if (!description) continue;  // not in this system's database
        ++loaded;
        SCOPED_TRACE(type);
        // Neither this call nor the capability queries below take the description: they go by the
        // loaded one, so they belong between load_terminfo and free_terminfo.
        const ColorLevel level = platform::color_level();
        const platform::TerminalStrings t = platform::terminal_strings(level);
        ASSERT_EQ(bool(t.cursor_address), platform::has_capability("cup"));
        for (int row = 0; row < 60; ++row)
            for (int column = 0; column < 300; column += 7)
                ASSERT_EQ(t.cursor_address(row, column),
                          platform::capability_bytes("cup", row, column))
                    << row << "," << column;
        for (const One& one : ones) {
            const auto& f = t.*one.field;
            // An empty function stands for a capability the terminal lacks. Comparing first means
            // the skip below can't hide a string that is wrongly missing.
            ASSERT_EQ(bool(f), platform::has_capability(one.capability)) << one.capability;
            if (!f) continue;
            for (int n = 0; n < 300; ++n)
                ASSERT_EQ(f(n), platform::capability_bytes(one.capability, n))
                    << one.capability << " " << n;
        }
        if (level != ColorLevel::mono) {
            // The old capabilities number the colours in the PC order.
            const bool ansi = platform::has_capability("setaf");
            // Swaps bits 0 and 2 of the colour and keeps bit 3, the bright one: red is 1 in ANSI
            // order and 4 here, and 9 becomes 12.
            static constexpr int pc[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
            for (int pass = 0; pass < 2; ++pass)  // the second from what was kept
                for (int n = 0; n < 16; ++n) {
                    // Only the expected side is renumbered; foreground and background take the
                    // ANSI number for either kind of terminal.
                    const int arg = ansi ? n : pc[n];
                    EXPECT_EQ(t.foreground(n), platform::capability_bytes(ansi ? "setaf" : "setf", arg))
                        << n;
                    EXPECT_EQ(t.background(n), platform::capability_bytes(ansi ? "setab" : "setb", arg))
                        << n;
                }
        }
        platform::free_terminfo(description);
    }
    ::close(fd);
    // Types missing from the database are skipped, so without this minimum the test could pass
    // having compared nothing.
    EXPECT_GE(loaded, 3);
}

}  // namespace

namespace {

// The built-in description, for types this host does not know, speaks as xterm does: each of
// its moves, erases, colours and modes expands to the bytes xterm-256color's own does, it
// has sixteen colours, no repeat and no line-drawing set, and its lines go as UTF-8.
TEST(Terminfo, TheBuiltInDescriptionSpeaksAsXtermDoes) {
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const char* fixed[] = {"cuf1", "cuu1", "cr", "home", "clear", "el", "sgr0", "bold", "blink",
                           "rev", "civis", "smam", "rmam", "rmir", "smkx", "rmkx", "op", "u7"};
    const char* with_one[] = {"cuf", "cub", "cud", "cuu", "setaf", "setab"};
    struct Expected {
        std::map<std::string, std::string> strings;
        bool am, xenl;
    } xterm;
    {
        platform::LoadedTerminfo* description = platform::load_terminfo("xterm-256color", fd);
        ASSERT_NE(description, nullptr);
        for (const char* name : fixed) xterm.strings[name] = platform::capability_bytes(name);
        for (const char* name : with_one)
            for (int n = 0; n < 16; ++n)
                xterm.strings[std::string(name) + " " + std::to_string(n)] =
                    platform::capability_bytes(name, n);
        for (int row = 0; row < 30; ++row)
            xterm.strings["cup " + std::to_string(row)] = platform::capability_bytes("cup", row, row + 3);
        xterm.strings["csr"] = platform::capability_bytes("csr", 0, 24);
        xterm.am = platform::has_flag("am");
        xterm.xenl = platform::has_flag("xenl");
        platform::free_terminfo(description);
    }
    bool missing = false;
    EXPECT_EQ(platform::load_terminfo("corvalis-no-such-type", fd, &missing), nullptr);
    EXPECT_TRUE(missing);
    platform::LoadedTerminfo* builtin = platform::load_builtin_terminfo();
    for (const char* name : fixed) EXPECT_EQ(platform::capability_bytes(name), xterm.strings[name]) << name;
    for (const char* name : with_one)
        for (int n = 0; n < 16; ++n)
            EXPECT_EQ(platform::capability_bytes(name, n), xterm.strings[std::string(name) + " " + std::to_string(n)])
                << name << " " << n;
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ(platform::capability_bytes("cup", row, row + 3), xterm.strings["cup " + std::to_string(row)]);
    EXPECT_EQ(platform::capability_bytes("csr", 0, 24), xterm.strings["csr"]);
    EXPECT_EQ(platform::has_flag("am"), xterm.am);
    EXPECT_EQ(platform::has_flag("xenl"), xterm.xenl);
    EXPECT_EQ(platform::color_level(), ColorLevel::sixteen);
    EXPECT_FALSE(platform::repeat_function(false));
    EXPECT_FALSE(platform::line_drawing_character('q'));
    EXPECT_TRUE(platform::takes_utf8_lines());
    EXPECT_FALSE(platform::has_flag("bce"));
    platform::free_terminfo(builtin);
    // A type known but unable to place the cursor is no missing type.
    platform::LoadedTerminfo* dumb = platform::load_terminfo("dumb", fd, &missing);
    EXPECT_FALSE(missing);
    platform::free_terminfo(dumb);
    ::close(fd);
}

}  // namespace
