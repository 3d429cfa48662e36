// The script reader: physical and logical reading of lines, the records the line handlers
// build, the loading of files, the fatal errors with their file and line, and find_menu.
#include <gtest/gtest.h>

#include <climits>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"
#include "support/screen_fixture.h"
#include "support/script_fixture.h"

namespace {

using script_support::describe_keys;
using script_support::describe_menus;
using script_support::report_for;
using script_support::ScriptSandbox;

// The explicit count lets the text hold a NUL, where a plain C string would stop. For
// "ab\0cd\nef\n" the caller passes 9, the NUL counted and the terminator left out.
std::string bytes(const char* text, size_t n) { return std::string(text, n); }

// Every logical line of a file until the end mark, read `buffer_size` bytes at a time.
std::vector<std::string> read_lines(ScriptSandbox& sandbox, const std::string& content,
                                    size_t buffer_size = script::read_buffer_size) {
    sandbox.write("lines.mnu", content);
    script::ScriptFile file;
    // The size is set before the file is opened, so the first read already uses it.
    file.buffer_size = buffer_size;
    EXPECT_TRUE(file.open("lines.mnu"));
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        script::read_script_line(file, line);
        // The end mark comes back as a line of its own. It is tested before the push, so callers
        // compare only real lines.
        if (script::at_end(line)) break;
        lines.push_back(line);
        // A stop for a reader that never gives the end mark: the loop ends after 1001 lines and
        // the comparison fails, where it would otherwise run forever.
        if (lines.size() > 1000) break;
    }
    return lines;
}

// One file content and the lines it must give. The name becomes the end of the test's name, so
// GoogleTest needs it unique and made of letters, digits and underscores. The content is a
// std::string because one case holds a NUL.
struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

// Both tests of this suite run on the same cases, one with the normal buffer and one with a single
// byte, so a new case is checked both ways.
class ReadScriptLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadScriptLine, CleansEachLine) {
    ScriptSandbox sandbox;
    const LineCase& c = GetParam();
    EXPECT_EQ(read_lines(sandbox, c.content), c.lines);
    // The end mark is not counted, so the line number equals the lines returned. An end byte
    // inside a line does count as a line end: "a\xff" "b\n" gives 2.
    EXPECT_EQ(script::loader.line_number, c.lines.size());
}

// A buffer of one byte takes every line through the byte-by-byte cleaning, a byte order
// mark across three reads.
TEST_P(ReadScriptLine, AOneByteBufferCleansEachLineAlike) {
    ScriptSandbox sandbox;
    const LineCase& c = GetParam();
    EXPECT_EQ(read_lines(sandbox, c.content, 1), c.lines);
    EXPECT_EQ(script::loader.line_number, c.lines.size());
}

// Longer than the 140 bytes a script line keeps, so the cut must show.
const std::string long_line(200, 'x');
std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Literals such as "\x1a" "b" are split because a hex escape takes every hex digit after it, and b
// would become part of the number. The cuts count bytes, 140 at most: an x and 69 two-byte letters
// make 139, and the 70th letter would need bytes 140 and 141, so it goes entirely. With three-byte
// characters, 1 + 46 * 3 is also 139. Seventy two-byte letters fill the 140 exactly. Trailing
// blanks are trimmed after the cut, hence 139 x's when byte 140 is a blank.
INSTANTIATE_TEST_SUITE_P(Cases, ReadScriptLine, ::testing::Values(
    LineCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
    LineCase{"carriage_return_anywhere", "a\rb\r\r\nc\r", {"ab", "c"}},
    LineCase{"last_line_without_line_feed", "one\nlast", {"one", "last"}},
    LineCase{"ctrl_z_ends_the_file", "a\n\x1a" "b\n", {"a"}},
    LineCase{"ctrl_z_inside_a_line", "ab\x1a" "cd\nef\n", {"ab"}},
    LineCase{"end_byte_first_ends_the_file", "a\n\xff" "b\nc\n", {"a"}},
    LineCase{"end_byte_after_a_return_is_first", "a\n\r\xff" "b\n", {"a"}},
    LineCase{"end_byte_inside_ends_the_line", "a\xff" "b\n", {"a", "b"}},
    LineCase{"comment", "Item ; note\n", {"Item"}},
    LineCase{"comment_only", "; note\n", {""}},
    LineCase{"semicolon_in_quotes", "Say \"a;b\" ; c\n", {"Say \"a;b\""}},
    LineCase{"unbalanced_quote_protects", "Say \"a;b ; c\n", {"Say \"a;b ; c"}},
    LineCase{"quote_state_ends_with_the_line", "\"a\n;b\n", {"\"a", ""}},
    LineCase{"two_tabs_make_one_blank", "\t\tcd \\apps\n", {" cd \\apps"}},
    LineCase{"leading_blanks_shrink_inner_stay", "   x \t y   \n", {" x   y"}},
    LineCase{"blanks_only", "    \n\t\n", {"", ""}},
    LineCase{"empty_lines_count", "\n\nz\n", {"", "", "z"}},
    LineCase{"long_line_cut", long_line + "\n", {std::string(140, 'x')}},
    LineCase{"long_line_cut_then_trailing_blanks", std::string(139, 'x') + "    y\n",
             {std::string(139, 'x')}},
    // Cut in the middle of a UTF-8 character: the half is not kept (a Cyrillic letter is two
    // bytes, a Japanese character three).
    LineCase{"long_line_cut_in_a_character", "x" + times("ж", 80) + "\n", {"x" + times("ж", 69)}},
    LineCase{"long_line_cut_in_a_wide_character", "x" + times("日", 50) + "\n", {"x" + times("日", 46)}},
    LineCase{"long_line_cut_after_a_character", times("ж", 80) + "\n", {times("ж", 70)}},
    LineCase{"nul_ends_the_useful_line", bytes("ab\0cd\nef\n", 9), {"ab", "ef"}},
    LineCase{"byte_order_mark_dropped", "\xEF\xBB\xBF%Main\n", {"%Main"}},
    LineCase{"invalid_utf8_kept", "\xC3\x28\x80\xFE\n", {"\xC3\x28\x80\xFE"}},
    LineCase{"empty_file", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With comments switched off the semicolon is ordinary text. The same content gives just "Item" in
// the table above.
TEST(ReadScriptLine, NoCommentsKeepsTheSemicolon) {
    ScriptSandbox sandbox;
    script::settings.comments = false;
    EXPECT_EQ(read_lines(sandbox, "Item ; note\n"), std::vector<std::string>{"Item ; note"});
}

TEST(ReadScriptLine, ATenMegabyteLineIsReadInBoundedRoom) {
    ScriptSandbox sandbox;
    // Far beyond the 140 bytes kept. The reader must discard the rest up to the line feed,
    // otherwise the leftover would appear as further lines before "next".
    std::string content(10 * 1024 * 1024, 'y');
    content += "\nnext\n";
    const auto lines = read_lines(sandbox, content);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(140, 'y'));
    EXPECT_EQ(lines[1], "next");
}

// Reading past the end must be harmless for callers that look more than once: each further call
// gives the one-byte end mark again and leaves the line number at that of the last real line.
TEST(ReadScriptLine, EndMarkStaysAfterTheEnd) {
    ScriptSandbox sandbox;
    sandbox.write("a.mnu", "x\n");
    script::ScriptFile file;
    ASSERT_TRUE(file.open("a.mnu"));
    std::string line;
    script::read_script_line(file, line);
    EXPECT_EQ(line, "x");
    for (int i = 0; i < 3; ++i) {
        script::read_script_line(file, line);
        EXPECT_TRUE(script::at_end(line));
        EXPECT_EQ(line.size(), 1u);
    }
    EXPECT_EQ(script::loader.line_number, 1u);
    EXPECT_EQ(script::loader.line_length, 1u);
}

// Lines of every kind, read with the edge of the read buffer at each of their bytes: a
// line is cleaned the same whether it lies whole in the buffer or across its edge.
TEST(ReadScriptLine, TheEdgeOfTheReadBufferChangesNoLine) {
    const std::string lines = std::string("Plain item\n   Leading blanks\r\n\t\tcd \\apps\n") +
                              " \t x\n \tx\n#if_exist here\nSay \"a;b\" ; note\na\tb\n" +
                              "trailing   \r\n" + std::string(150, 'z') + "\n\n\r\n  \n" +
                              "carriage\rreturn\nlast";
    // Worked results for the less plain lines: leading blanks and tabs, in any mix, shrink to one
    // blank, a tab inside a line becomes a blank, and a carriage return vanishes wherever it
    // stands, so "carriage\rreturn" is joined.
    const std::vector<std::string> expected = {
        "Plain item", " Leading blanks", " cd \\apps", " x", " x", "#if_exist here",
        "Say \"a;b\"", "a b", "trailing", std::string(140, 'z'), "", "", "", "carriagereturn",
        "last"};
    // With its line feed the first line fills the buffer up to `shift` bytes, so that many bytes
    // of `lines` still fit before the edge. Shift 0 puts the edge just before "Plain item", shift
    // 11 just after its line feed, and shift 29 between the return and the line feed of the second
    // line.
    for (size_t shift = 0; shift < 240; ++shift) {
        ScriptSandbox sandbox;
        // A first line that ends `shift` bytes before the edge of the first buffer.
        const std::string first(script::read_buffer_size - shift - 1, 'p');
        std::vector<std::string> read = read_lines(sandbox, first + "\n" + lines);
        ASSERT_FALSE(read.empty());
        // The filler line has done its work by moving the edge. It is removed so that the
        // remaining lines can be compared with one fixed list.
        read.erase(read.begin());
        // An assertion rather than an expectation: one fault would otherwise be reported for up to
        // 240 shifts.
        ASSERT_EQ(read, expected) << "shift " << shift;
    }
}

// A script and the text describe_menus must give for its records: a heading with its place and
// palette, then numbered items, each followed by its commands. "%Main Menu,10,4,2" becomes "%Main
// Menu @10,4 p2", and 255 stands where no place was given.
struct RecordCase {
    const char* name;
    const char* script;
    const char* menus;
};

class Records : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Records, HeadingsItemsAndCommands) {
    ScriptSandbox sandbox;
    const RecordCase& c = GetParam();
    const auto outcome = sandbox.load(c.script);
    // Stops here with the program's own error text, since comparing half-loaded records would only
    // hide the cause.
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_menus(), c.menus);
}

// A line with a leading blank or tab is a command of the item before it, and an empty line makes
// no record. In headings a comma followed by a blank, or ending the line, stays in the title while
// the fields after it still count: "%Tools, 5" gives the title "Tools," and column 5. An empty
// field keeps its default, so "%Main,,5" gives 255,5. A palette of 10 falls back to 0. Items after
// a key or display block join the menu that was open before it.
INSTANTIATE_TEST_SUITE_P(Cases, Records, ::testing::Values(
    RecordCase{"one_option",
               "%Main Menu\nWord Processor\n cd \\apps\\wp\n wp %FILE%\n",
               "%Main Menu @255,255 p0\n 1 Word Processor\n  > cd \\apps\\wp\n  > wp %FILE%\n"},
    RecordCase{"dividers_are_numbered",
               "%M\n-\nA\n x\n\nB\n",
               "%M @255,255 p0\n 1 -\n 2 A\n  > x\n 3 B\n"},
    RecordCase{"place_and_palette", "%Main Menu,10,4,2\n", "%Main Menu @10,4 p2\n"},
    RecordCase{"defaults", "%Main\n", "%Main @255,255 p0\n"},
    RecordCase{"empty_column", "%Main,,5\n", "%Main @255,5 p0\n"},
    RecordCase{"comma_then_blank_stays_in_title", "%Tools, 5\n", "%Tools, @5,255 p0\n"},
    RecordCase{"comma_then_blanks", "%A,  7\n", "%A,  @7,255 p0\n"},
    RecordCase{"trailing_comma_stays", "%Tools,\n", "%Tools, @255,255 p0\n"},
    RecordCase{"text_after_comma_is_a_field", "%Hello, World\n", "%Hello, @255,255 p0\n"},
    RecordCase{"palette_ten_is_default", "%Main,1,2,10\n", "%Main @1,2 p0\n"},
    RecordCase{"two_menus_in_order", "%A\nx\n y\n%B\nz\n w\n",
               "%A @255,255 p0\n 1 x\n  > y\n%B @255,255 p0\n 1 z\n  > w\n"},
    RecordCase{"tab_indented_command", "%M\nA\n\tcd \\apps\n", "%M @255,255 p0\n 1 A\n  > cd \\apps\n"},
    RecordCase{"comment_lines_ignored", "%M\n; note\nA ; why\n x ; more\n",
               "%M @255,255 p0\n 1 A\n  > x\n"},
    RecordCase{"item_after_a_block_joins_the_menu", "%M\nA\n x\n#f1=Help\n y\nB\n z\n",
               "%M @255,255 p0\n 1 A\n  > x\n 2 B\n  > z\n"},
    RecordCase{"item_after_a_display_box_joins_the_menu", "%M\nA\n x\n#display\n \"hi\"\nB\n",
               "%M @255,255 p0\n 1 A\n  > x\n 2 B\n"},
    RecordCase{"conditional_between_item_and_commands",
               "%M\nPrint\n#if_member ACCT\n set PQ=ACCT\n#else\n set PQ=MAIN\n#endif\n",
               "%M @255,255 p0\n 1 Print\n  > set PQ=MAIN\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A default applies only to headings read after it: %A keeps 255,255 and palette 0, while %B takes
// 5,3 and palette 4.
TEST(Records, DefaultsAsTheyStandAtTheHeading) {
    ScriptSandbox sandbox;
    const auto outcome = sandbox.load("%A\n#default placement=5,3\n#default palette=4\n%B\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    EXPECT_EQ(describe_menus(), "%A @255,255 p0\n%B @5,3 p4\n");
}

TEST(Records, MonochromeIgnoresTheHeadingsPalette) {
    // The false argument gives a screen without colour. The heading's place 1,2 is still used, but
    // its palette 3 gives way to 8.
    ScriptSandbox sandbox(false);
    ASSERT_FALSE(sandbox.load("%Main,1,2,3\n").ended);
    EXPECT_EQ(describe_menus(), "%Main @1,2 p8\n");
}

TEST(Records, LinksAndLengths) {
    ScriptSandbox sandbox;
    // A UTF-8 title and a code page 437 title of four characters each.
    ASSERT_FALSE(sandbox.load("%Caf\xC3\xA9\n%Caf\x82\nA\nB\n x\nC\n").ended);
    const script::Menu* utf8 = script::records.first_menu;
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(utf8->title, "Caf\xC3\xA9");
    // The length counts characters, not bytes: the accented letter takes two bytes here, so the
    // title has 5 bytes and 4 characters. The next title has the single byte 0x82 in that position
    // and must also count 4.
    EXPECT_EQ(utf8->title_length, 4);
    EXPECT_EQ(utf8->first_item, nullptr);
    EXPECT_EQ(utf8->item_count, 0);
    const script::Menu* cp437 = utf8->next;
    ASSERT_NE(cp437, nullptr);
    EXPECT_EQ(cp437->title_length, 4);
    EXPECT_EQ(cp437->next, nullptr);
    // The count belongs to the second menu alone. The first got no items before the next heading,
    // so its list is null and its count 0.
    EXPECT_EQ(cp437->item_count, 3);
    const script::MenuItem* a = cp437->first_item;
    const script::MenuItem* b = a->next;
    const script::MenuItem* c = b->next;
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(c->previous, b);
    EXPECT_EQ(c->next, nullptr);
    // B follows A directly, so A has no commands and the pointer stays null. Code that walks
    // commands must accept that.
    EXPECT_EQ(a->commands, nullptr);
    ASSERT_NE(b->commands, nullptr);
    EXPECT_EQ(b->commands->text, "x");
    EXPECT_EQ(b->commands->next, nullptr);
    EXPECT_EQ(c->text_length, 1);
    // After loading: the cursor is on the last records, and no file is named.
    EXPECT_EQ(script::loader.current_menu, cp437);
    // The cursor ends on the item C, although C has no commands, because each new item moves it.
    EXPECT_EQ(script::loader.current_item, c);
    EXPECT_FALSE(script::loader.script_name_set);
    EXPECT_TRUE(script::loader.script_name.empty());
}

// A script that must end the program, with the message and the line the report has to name. Lines
// count from 1. The script is a bare pointer, so its text must outlive the test run.
struct ErrorCase {
    const char* name;
    const char* script;
    script::Message message;
    unsigned line;
};

class LoadErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LoadErrors, StopWithTheMessageFileAndLine) {
    ScriptSandbox sandbox;
    const ErrorCase& c = GetParam();
    const auto outcome = sandbox.load(c.script);
    ASSERT_TRUE(outcome.ended);
    // A fatal script error ends the program with exit code 1, and the report is compared as a
    // whole, including file name and line.
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.report, report_for(c.message, "main.mnu", c.line));
}

std::string many_items(int n) {
    std::string s = "%Big\n";
    for (int i = 0; i < n; ++i) s += "item " + std::to_string(i) + "\n";
    return s;
}

// The block's first line is #language, so text number i stands on line i + 2. The leading blank is
// what makes each line belong to the block.
std::string language_lines(int n) {
    std::string s = "#language\n";
    for (int i = 0; i < n; ++i) s += " text " + std::to_string(i) + "\n";
    return s;
}

// Kept as named constants because the error cases store only c_str(). A temporary string would be
// gone before the test reads it.
const std::string items_256 = many_items(256);
const std::string language_51 = language_lines(51);

INSTANTIATE_TEST_SUITE_P(Cases, LoadErrors,
                         ::testing::Values(ErrorCase{"item_before_heading", "; menu\n\nItem\n",
                                                     script::Message::UNEXPECTED_STRUCTURE, 3},
                                           ErrorCase{"command_after_heading", "%Main\n cd x\n",
                                                     script::Message::UNEXPECTED_STRUCTURE, 2},
                                           ErrorCase{"command_first", " cd x\n",
                                                     script::Message::UNEXPECTED_STRUCTURE, 1},
                                           ErrorCase{"number_above_255", "%Main\n%Sub,300\n",
                                                     script::Message::ILLEGAL_VALUE, 2},
                                           ErrorCase{"fifty_first_language_line", language_51.c_str(),
                                                     script::Message::ILLEGAL_VALUE, 52},
                                           ErrorCase{"item_256_in_one_menu", items_256.c_str(),
                                                     script::Message::UNEXPECTED_STRUCTURE, 257},
                                           ErrorCase{"line_numbers_count_skipped_lines",
                                                     "#if %NOSUCH%\n%A\nx\n#endif\n\n y\n",
                                                     script::Message::UNEXPECTED_STRUCTURE, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadScript, ForgivesAMissingMainScript) {
    ScriptSandbox sandbox;
    const auto outcome = sandbox.load_file("nothing_here");
    // A main script that is not there is no error. Loading returns with no menus, and the name is
    // cleared as after a normal load.
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(script::records.first_menu, nullptr);
    EXPECT_FALSE(script::loader.script_name_set);
}

TEST(LoadScript, EmptyFileGivesNoRecords) {
    ScriptSandbox sandbox;
    EXPECT_FALSE(sandbox.load("").ended);
    EXPECT_EQ(script::records.first_menu, nullptr);
    EXPECT_EQ(describe_keys(), "");
}

TEST(LoadScript, RetriesWithTheExtensionAndNamesThatFile) {
    ScriptSandbox sandbox;
    // Only the name with the extension exists, and the script has an error on purpose: the report
    // is how the test sees which file name was used.
    sandbox.write("menu.mnu", "%Main\n cd x\n");
    const auto outcome = sandbox.load_file("menu");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.report, report_for(script::Message::UNEXPECTED_STRUCTURE, "menu.mnu", 2));
}

TEST(LoadScript, TheNameAsGivenComesFirst) {
    ScriptSandbox sandbox;
    // Both files exist with different headings, so the title tells which one was read.
    sandbox.write("menu", "%Plain\n");
    sandbox.write("menu.mnu", "%WithExtension\n");
    ASSERT_FALSE(sandbox.load_file("menu").ended);
    EXPECT_EQ(describe_menus(), "%Plain @255,255 p0\n");
}

TEST(LoadScript, ADirectoryIsNoScript) {
    ScriptSandbox sandbox;
    // A directory can be opened on Linux but not read as a file. As the main script it is passed
    // over like a missing one, whereas an included directory ends the program.
    std::filesystem::create_directory(sandbox.absolute("menus"));
    EXPECT_FALSE(sandbox.load_file("menus").ended);
    EXPECT_EQ(script::records.first_menu, nullptr);
}

TEST(LoadScript, WithoutANameStopsWithMessage1) {
    ScriptSandbox sandbox;
    // The cast gives both elements the type const char*; a bare nullptr beside "" would keep the
    // list's type from being deduced.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        // Cleared on each pass, so the second comparison does not see the first report as well.
        sandbox.host.error_output.clear();
        // The loader is called directly here, so the end of the program arrives as an exception.
        // The report names no file because there was no name.
        EXPECT_THROW(script::load_main_script(name), platform::ProcessEnded);
        EXPECT_EQ(sandbox.host.error_output, report_for(script::Message::CANNOT_OPEN_FILE));
    }
}

TEST(LoadScript, ANameAsLongAsALinuxPathIsRead) {
    ScriptSandbox sandbox;
    // A 77-character working directory made the absolute name pass the old limit of 80.
    const std::string name = std::string(120, 'd') + "/" + std::string(120, 'e') + "/menu.mnu";
    sandbox.write(name, "%Deep\nOne\n one\n");
    const auto read = sandbox.load_file(sandbox.absolute(name));
    ASSERT_FALSE(read.ended) << read.report;
    EXPECT_EQ(describe_menus(), "%Deep @255,255 p0\n 1 One\n  > one\n");
    // No file can have a name of PATH_MAX characters.
    const std::string too_long(PATH_MAX, 'n');
    // Unlike a file that does not exist, a name that cannot fit is not forgiven: loading ends with
    // message 1 and the full name in the report.
    const auto refused = sandbox.load_file(too_long);
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.report, report_for(script::Message::CANNOT_OPEN_FILE, too_long));
}

TEST(LoadScript, KeySlotsWithoutCommandsAreEmptied) {
    ScriptSandbox sandbox;
    const auto outcome = sandbox.load(
        "#timer 5\n#f1=Help\n #display\n#f2=Nothing\n#key 0,31\n x\n#key 27\n%Main\n");
    ASSERT_FALSE(outcome.ended) << outcome.report;
    // The blocks for f2 and key 27 have no commands, so they do not appear in the description. The
    // first #key takes slot 11, after the slots of the function keys.
    EXPECT_EQ(describe_keys(), "1: Help (0,4) > #display\n11:  (0,31) > x\n");
    // Emptied slots still count: the last #key raised the count to 13 although its slot was
    // cleared, so code that walks the slots must expect empty ones.
    EXPECT_EQ(script::records.key_count, 13);
    // The reload value is one more than the script's number: #timer 5 gives 6.
    EXPECT_EQ(script::settings.timer_reload, 6);
}

TEST(LoadScript, LanguageLinesReplaceMessagesFrom10) {
    ScriptSandbox sandbox;
    // Fifty lines are the most a language block takes; the 51st is an error in the table above.
    std::string text = language_lines(50);
    text += "%Main\n";
    ASSERT_FALSE(sandbox.load(text).ended);
    EXPECT_EQ(script::message(script::Message::BANNER), "text 0");
    EXPECT_EQ(script::message(script::Message::CLOCK_FORMAT), "text 48");
    EXPECT_EQ(script::message(script::Message::PASSWORD_CHECK_UNAVAILABLE), "text 49");
    // This message lies outside the replaced range, so it keeps its built-in text.
    EXPECT_EQ(script::message(script::Message::LINE_LABEL), "line");
    EXPECT_EQ(describe_menus(), "%Main @255,255 p0\n");
}

TEST(LoadScript, AHeadingEndsTheLanguageBlock) {
    ScriptSandbox sandbox;
    const auto outcome = sandbox.load("#language\n First\n%Main\n x\n");
    ASSERT_TRUE(outcome.ended);  // the command line after the heading has nothing to join
    EXPECT_EQ(outcome.report, report_for(script::Message::UNEXPECTED_STRUCTURE, "main.mnu", 4));
    EXPECT_EQ(script::message(script::Message::BANNER), "First");
}

// Works on four loaded menus, numbered from 0. Menus 1 and 3 differ only in case, to show that the
// first match wins, and menu 2 has the title "Tools," with its comma, so "%Tools" matches nothing.
class FindMenu : public ::testing::Test {
protected:
    ScriptSandbox sandbox;
    void SetUp() override {
        ASSERT_FALSE(sandbox.load("%Main\n%Utilities\n%Tools,\n%utilities\n").ended);
    }
    // Counts from 0 along the list. There is no check for the end, so n must be below 4 here.
    script::Menu* menu(int n) {
        script::Menu* m = script::records.first_menu;
        while (n-- > 0) m = m->next;
        return m;
    }
    // A list of command lines.
    script::CommandLine* commands(std::vector<std::string> texts) {
        // Appends at the tail to keep the given order, which matters because find_menu stops at
        // the first line that decides. An empty list gives null.
        script::CommandLine* first = nullptr;
        script::CommandLine* last = nullptr;
        for (auto& t : texts) {
            script::CommandLine* c = script::records.new_command();
            // The vector is a by-value parameter and is destroyed on return, so the text goes
            // through the records' store before the command refers to it.
            c->text = script::records.keep_text(t);
            if (last) last->next = c;
            else first = c;
            last = c;
        }
        return first;
    }
};

TEST_F(FindMenu, FindsTheFirstTitleInAnyCase) {
    EXPECT_EQ(script::find_menu(commands({"%UTILITIES"})), menu(1));
    EXPECT_EQ(script::find_menu(commands({"%Tools,"})), menu(2));
    EXPECT_EQ(script::find_menu(commands({"%main"})), menu(0));
}

TEST_F(FindMenu, PassesOverBuiltInsButNotConditionsOrCommands) {
    // Lines such as #ask and #password are passed over and the search goes on to the label.
    EXPECT_EQ(script::find_menu(commands({"#ask NAME", "#password x", "%Tools,"})), menu(2));
    // A condition or an ordinary command ends the search with null, even though a valid label
    // follows. The keyword counts in any case, as "#IF" shows.
    EXPECT_EQ(script::find_menu(commands({"#if_member STAFF", "%Main"})), nullptr);
    EXPECT_EQ(script::find_menu(commands({"#IF %X%", "%Main"})), nullptr);
    EXPECT_EQ(script::find_menu(commands({"cd x", "%Main"})), nullptr);
    // When the list runs out without a label the result is null, as it is for an item with no
    // commands.
    EXPECT_EQ(script::find_menu(commands({"#exit"})), nullptr);
    EXPECT_EQ(script::find_menu(nullptr), nullptr);
}

TEST_F(FindMenu, ALabelWithoutAMenuShowsTheErrorBox) {
    std::vector<std::string> screens;  // the screen at each wait, after which a key is typed
    // The error box waits for a key. Each wait first records the screen and then types Enter (13),
    // which lets find_menu return; without it the call would keep waiting.
    sandbox.host.on_idle = [&](platform::Headless& h) {
        screens.push_back(screen_test::screen_text());
        h.key(13);
    };
    EXPECT_EQ(script::find_menu(commands({"%Tools"})), nullptr);
    // Only the first percent sign marks the label, so the name looked up and shown is "%X%".
    EXPECT_EQ(script::find_menu(commands({"%%X%"})), nullptr);  // never substituted
    // Exactly one wait per failed label. The assertion also guards the two indexes below.
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_NE(screens[0].find("Unable to locate menu labeled:"), std::string::npos);
    EXPECT_NE(screens[0].find("Tools"), std::string::npos);
    EXPECT_NE(screens[1].find("%X%"), std::string::npos);
}

}  // namespace

namespace {

TEST(ExampleMenu, LoadsWithoutError) {
    // The example, and the same in Japanese and in Russian, with every text of the program.
    for (const auto& [file, title] : {std::pair{"example.mnu", "Main Menu"},
                                      std::pair{"example.ja.mnu", "メインメニュー"},
                                      std::pair{"example.ru.mnu", "Главное меню"}}) {
        // Adds the file name to any failure inside the loop, since the assertions are the same for
        // all three files.
        SCOPED_TRACE(file);
        ScriptSandbox sandbox;
        // Binary mode passes the bytes to the loader unchanged. The directory comes from a macro
        // set by the build.
        std::ifstream in(std::string(CORVALIS_SOURCE_DIR "/examples/") + file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as empty text, which would load without error and
        // make the failure harder to understand.
        ASSERT_FALSE(text.empty());
        const auto outcome = sandbox.load(text, file);
        ASSERT_FALSE(outcome.ended) << outcome.report;
        ASSERT_NE(script::records.first_menu, nullptr);
        EXPECT_EQ(script::records.first_menu->title, title);
        // The first menu's third item must lead to an existing menu. The chain has no null checks,
        // so the examples must keep at least three items there.
        EXPECT_NE(script::find_menu(script::records.first_menu->first_item->next->next->commands),
                  nullptr);
        // Compared as a std::string because `file` is a const char*, and == on pointers would
        // compare addresses. The translated files must replace the clock format.
        if (std::string(file) != "example.mnu") {
            EXPECT_NE(script::message(script::Message::CLOCK_FORMAT),
                      "day_name, month_name day_number, am_pm");
        }
    }
}

}  // namespace

namespace {

TEST(LoadScript, LinesAcrossReadBufferBoundaries) {
    ScriptSandbox sandbox;
    std::string text = "%Big\r\n";
    // 255 items is the most one menu takes. Each line ends in a return and a line feed, so an edge
    // may fall between the two.
    for (int i = 0; i < 255; ++i) text += "item number " + std::to_string(i) + "\r\n command\r\n";
    // Guards the test's purpose: should the buffer grow, the text might no longer cross two edges,
    // and the test would pass without testing them.
    ASSERT_GT(text.size(), 2 * script::read_buffer_size);
    const auto outcome = sandbox.load(text);
    ASSERT_FALSE(outcome.ended) << outcome.report;
    const script::Menu* menu = script::records.first_menu;
    EXPECT_EQ(menu->item_count, 255);
    int n = 0;
    for (const script::MenuItem* i = menu->first_item; i; i = i->next, ++n) {
        EXPECT_EQ(i->text, "item number " + std::to_string(n));
        ASSERT_NE(i->commands, nullptr);
        EXPECT_EQ(i->commands->text, "command");
    }
    // Counts the items reached through the links, so the list and item_count must agree.
    EXPECT_EQ(n, 255);
}

// A skipped section that runs across the edge of the read buffer: the lines after it are
// read from where the skip ended.
TEST(LoadScript, ASectionSkippedAcrossTheReadBufferEdge) {
    ScriptSandbox sandbox;
    // The sandbox never gets a missing.txt, so the condition is false and everything up to #else
    // is skipped. The filler is then repeated until the text is at least 100 bytes past the
    // buffer's size, which puts the edge inside the skipped section.
    std::string text = "%M\nBefore\n x\n#if_exist missing.txt\n";
    while (text.size() < script::read_buffer_size + 100) text += "Hidden\n echo hidden\n";
    text += "#else\nShown\n echo shown\n#endif\nAfter\n x\n";
    const auto outcome = sandbox.load(text);
    ASSERT_FALSE(outcome.ended) << outcome.report;
    std::string items;
    for (const script::MenuItem* i = script::records.first_menu->first_item; i; i = i->next)
        items += std::string(i->text) + ";";
    // "Shown" proves that #else was found after the refill, and "After" that normal reading
    // resumed behind #endif.
    EXPECT_EQ(items, "Before;Shown;After;");
}

TEST(LoadScript, IncludingADirectoryStopsWithMessage1) {
    ScriptSandbox sandbox;
    std::filesystem::create_directory(sandbox.absolute("dir"));
    const auto outcome = sandbox.load("%M\n#include dir\n");
    ASSERT_TRUE(outcome.ended);
    // An include that cannot be read is fatal, unlike a main script. The report names the include,
    // without a line number.
    EXPECT_EQ(outcome.report, report_for(script::Message::CANNOT_OPEN_FILE, "dir"));
}

}  // namespace
