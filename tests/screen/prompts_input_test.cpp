// The "#ask" input box and the "#password" box: where they open, what they show, the
// limits, the editing keys, how the prompt ends and what is kept.
#include <gtest/gtest.h>

#include "commands/prompts.h"
#include "platform/keys.h"
#include "support/prompts_fixture.h"

namespace {

namespace scan = platform::scan;

using corvalis_test::PromptsFixture;
using corvalis_test::shows;

// Runs the "#ask" command against a scripted host. A test queues its steps with host.then and its
// variants before calling ask(), since ask() comes back only once the prompt has ended; what
// happens while the box is open has to be captured inside a step or read from the recorded frames.
class AskInput : public PromptsFixture {
protected:
    void ask(const std::string& line) {
        open_option({line, "echo %USER%"});
        ended = commands::ask_command(run);
    }
    // The index is not compared with answer_count, so a test that must know an entry was really
    // added asserts the count itself.
    const script::Answer& answer(int i = 0) const { return script::answers.entries[i]; }
};

TEST_F(AskInput, OpensTitledBoxAndStoresTypedText) {
    host.then_type("Ann\r");
    ask("#ask USER,Your name");
    ASSERT_FALSE(host.frames.empty());
    // A frame is indexed by row, then column. The corner bytes lie above 0x7F, so they are cast to
    // uint8_t: where char is signed, 0xC9 would read as a negative number and never match.
    const auto& box = host.frames.front();
    // 59 wide (a 56-character answer and its margins), centred, top at last_row / 2 + 4.
    EXPECT_EQ(uint8_t(box[16][10]), 0xC9);
    // Left 10 plus width 59 gives the right side at column 69. The input starts at column 12, a
    // margin inside the frame, and 56 characters run to column 67.
    EXPECT_EQ(uint8_t(box[16][69]), 0xBB);
    EXPECT_NE(box[17].find("Your name"), std::string::npos);
    EXPECT_EQ(uint8_t(box[20][10]), 0xC8);
    EXPECT_EQ(ended_state(), interaction::CHOOSE);
    ASSERT_EQ(script::answers.answer_count, 1);
    EXPECT_EQ(answer().token, "%USER%");
    EXPECT_EQ(answer().answer, "Ann");
    EXPECT_TRUE(answer().typed);
    // The box is closed and the cells under it are back.
    EXPECT_EQ(screen::windows.level, 0);
    // row_text reads the screen as it is now, after the prompt, while `box` above is the frame
    // recorded while it was open.
    EXPECT_EQ(row_text(17).find("Your name"), std::string::npos);
}

TEST_F(AskInput, EchoesTypedCharactersInTheOptionColours) {
    host.then_type("Hi");
    host.then_type("\r");
    ask("#ask USER,Your name");
    // Frame 0 is the empty box and frame 1 the one drawn after "Hi". Enter is queued as a separate
    // step so that this second frame exists.
    const auto& typing = host.frames[1];
    EXPECT_EQ(typing[19].substr(12, 2), "Hi");
    EXPECT_EQ(host.presented.at(12, 19).ch, 'H');
    EXPECT_EQ(host.presented.at(12, 19).attr, script::palette_attribute(0, 1));
}

TEST_F(AskInput, CursorShownOnlyWhileTyping) {
    host.then_type("ab");
    host.then_type("\r");
    ask("#ask USER,Your name");
    ASSERT_GE(host.cursors.size(), 2u);
    EXPECT_TRUE(host.cursors[0].visible);
    // Column 12 is the first input cell; after "ab" the cursor stands at 12 + 2 = 14.
    EXPECT_EQ(host.cursors[0].column, 12);
    EXPECT_EQ(host.cursors[0].row, 19);
    EXPECT_TRUE(host.cursors[1].visible);
    EXPECT_EQ(host.cursors[1].column, 14);
    EXPECT_FALSE(screen::video.cursor.visible);
}

struct EditCase {
    const char* name;
    std::vector<platform::Key> keys;  // then Enter
    std::string expected;
};

// An ordinary key carries its character and a zero scan code, an extended key the reverse. The
// cast keeps characters above 0x7F from turning negative.
platform::Key ch(char c) { return platform::Key{uint8_t(c), 0}; }
platform::Key ext(uint8_t scan) { return platform::Key{0, scan}; }
std::vector<platform::Key> chars(const std::string& s) {
    std::vector<platform::Key> out;
    for (char c : s) out.push_back(ch(c));
    return out;
}
// Lets a case join typed text and special keys in one expression. The left side is taken by value,
// so the keys are appended to a copy.
std::vector<platform::Key> operator+(std::vector<platform::Key> a,
                                     const std::vector<platform::Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Adds WithParamInterface rather than TestWithParam, because AskInput already brings in
// testing::Test and a second copy of that base would be ambiguous.
class AskEditing : public AskInput, public ::testing::WithParamInterface<EditCase> {};

// The keys go in as one step and Enter as the next, so the second step sees the input row with
// every key handled and the box still open. For "abc", Backspace, "d" the row must be "abd" and 53
// blanks, which also shows that erased characters are wiped from the screen.
TEST_P(AskEditing, KeysGiveAnswer) {
    const EditCase& c = GetParam();
    std::string row;
    host.then([keys = c.keys](corvalis_test::RecordingHost& h) {
        for (const auto& k : keys) h.keys.push_back(k);
    });
    host.then([&row](corvalis_test::RecordingHost& h) {
        row = row_text(19);
        h.key('\r');
    });
    ask("#ask USER,Your name");
    EXPECT_EQ(ended_state(), interaction::CHOOSE);
    EXPECT_EQ(answer().answer, c.expected) << c.name;
    // What the input row shows is the answer, followed by blanks.
    EXPECT_EQ(row.substr(12, 56), c.expected + std::string(56 - c.expected.size(), ' '))
        << c.name;
}

// The limit cases tell a refused key from one that is kept and cut later. With 57 k's the last is
// refused, Backspace removes the 56th and "z" takes its place, giving 55 k's and "z"; had the 57th
// been stored, Backspace would have removed only that one.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskEditing,
    ::testing::Values(
        EditCase{"plain", chars("hello world"), "hello world"},
        EditCase{"empty", {}, ""},
        EditCase{"backspace on empty", {ch(8), ch(8)}, ""},
        EditCase{"backspace", chars("abc") + std::vector{ch(8)} + chars("d"), "abd"},
        EditCase{"left is back", chars("abc") + std::vector{ext(scan::left)}, "ab"},
        EditCase{"del is back", chars("abc") + std::vector{ext(scan::del), ext(scan::del)}, "a"},
        EditCase{"moves ignored",
                 chars("a") + std::vector{ext(scan::up), ext(scan::down), ext(scan::home)} +
                     chars("b"),
                 "ab"},
        EditCase{"quotes and dollar kept", chars("it's \"$HOME\" `x`"), "it's \"$HOME\" `x`"},
        EditCase{"fifty-six", chars(std::string(56, 'k')), std::string(56, 'k')},
        EditCase{"fifty-seventh refused", chars(std::string(60, 'k')), std::string(56, 'k')},
        EditCase{"full then back", chars(std::string(57, 'k')) + std::vector{ch(8)} + chars("z"),
                 std::string(55, 'k') + "z"}));

// Enter alone still adds an entry. Its empty answer differs from the one Escape leaves, which is
// the token itself.
TEST_F(AskInput, EnterOnEmptyStoresEmptyAnswer) {
    host.then_type("\r");
    ask("#ask USER,Your name");
    ASSERT_EQ(script::answers.answer_count, 1);
    EXPECT_EQ(answer().answer, "");
    EXPECT_EQ(ended_state(), interaction::CHOOSE);
}

// What a later command line of the option gets for the name.
struct LaterLineCase {
    const char* typed;
    const char* expected;
};

class AskLaterLine : public AskInput, public ::testing::WithParamInterface<LaterLineCase> {};

// The environment defines the same name with another value, so the result tells which source was
// used. The name is asked for as USER and expanded as %user%, so the lookup must also ignore
// letter case.
TEST_P(AskLaterLine, SubstitutesAnswerOrEnvironment) {
    script::environment.entries = {"USER=fromenv"};
    script::environment.found = true;
    host.then_type(std::string(GetParam().typed) + "\r");
    ask("#ask USER,Your name");
    EXPECT_EQ(script::expand_text("echo %user%"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AskLaterLine,
                         ::testing::Values(LaterLineCase{"Ann", "echo Ann"},
                                           // An empty answer lets the environment show.
                                           LaterLineCase{"", "echo fromenv"}));

// The "abc" typed before Escape is dropped. The entry holds its own token as the answer, with
// `typed` false to tell it from a user who really typed "%USER%".
TEST_F(AskInput, EscapeLeavesTheTokenAsAnswer) {
    host.then_type("abc\x1b");
    ask("#ask USER,Your name");
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(ended_arg(), 1);
    ASSERT_EQ(script::answers.answer_count, 1);
    EXPECT_EQ(answer().answer, "%USER%");
    EXPECT_FALSE(answer().typed);
    EXPECT_EQ(screen::windows.level, 0);
}

// The function key must be defined first, as the jump goes to its definition. As with Escape, the
// typed "ab" is thrown away and the token stays as the answer.
TEST_F(AskInput, FunctionKeyLeavesJump) {
    define_function_key(4);
    host.then([](corvalis_test::RecordingHost& h) {
        h.type("ab");
        h.press(scan::f(4));
    });
    ask("#ask USER,Your name");
    EXPECT_EQ(ended_state(), interaction::JUMP);
    EXPECT_EQ(ended_arg(), 4);
    EXPECT_EQ(answer().answer, "%USER%");
}

// "quiz" begins with the defined letter, so if definitions were still active in the prompt its
// first key would end it with JUMP instead of being typed.
TEST_F(AskInput, KeyDefinitionLettersAreTyped) {
    script::MenuItem* k = script::records.new_item();
    k->number = 'q';
    k->commands = script::records.new_command();
    k->commands->text = script::records.keep_text("echo q");
    script::records.key_table[script::first_key_slot] = k;
    // The count is set one past the slot just filled, so it covers the slots before first_key_slot
    // too and is not the number of letter definitions.
    script::records.key_count = script::first_key_slot + 1;
    host.then_type("quiz\r");
    ask("#ask USER,Your name");
    EXPECT_EQ(answer().answer, "quiz");
    // Past the prompt the letter is the key definition's again.
    host.key('q');
    EXPECT_EQ(interaction::read_key().state, interaction::JUMP);
}

TEST_F(AskInput, QuickselectOffDuringThePromptAndBackAfter) {
    script::settings.quickselect = true;
    // Starts as true so that the check below fails if the step never runs.
    bool during = true;
    host.then([&](corvalis_test::RecordingHost& h) {
        // Has to be read inside the step, while the ask box is still the top window.
        during = screen::top_level()->numbered;
        h.type("1\r");
    });
    ask("#ask USER,Your name");
    EXPECT_FALSE(during);
    EXPECT_TRUE(script::settings.quickselect);
    EXPECT_EQ(answer().answer, "1");
}

// The sides stand at columns 10 and 69, which leaves columns 11 to 68, 58 cells, for the prompt.
// The 59th character would land on the frame.
TEST_F(AskInput, LongPromptCutToFiftyEight) {
    std::string prompt;
    for (int i = 0; i < 70; ++i) prompt += char('A' + i % 26);
    host.then_type("\r");
    ask("#ask USER," + prompt);
    EXPECT_TRUE(shows(host.frames.front(), prompt.substr(0, 58)));
    EXPECT_FALSE(shows(host.frames.front(), prompt.substr(0, 59)));
}

TEST_F(AskInput, NameWithoutCommaGivesEmptyTitleAtDefaultPlace) {
    host.then_type("x\r");
    ask("#ask USER");
    const auto& box = host.frames.front();
    EXPECT_EQ(uint8_t(box[16][10]), 0xC9);
    // The whole title row between the sides must be blank, so no part of the name may show up as a
    // title.
    EXPECT_EQ(box[17].substr(11, 58), std::string(58, ' '));
    EXPECT_EQ(answer().token, "%USER%");
    EXPECT_EQ(answer().answer, "x");
}

// The token is the name between two percent signs, so an empty name leaves just the signs and is
// still stored.
TEST_F(AskInput, EmptyNameGivesBareToken) {
    host.then_type("x\r");
    ask("#ask ,Something");
    EXPECT_EQ(answer().token, "%%");
}

// The name ends at the first blank, so "ignored" is not part of the token. After the title come
// column, row and colour set: 5,6 puts the corner at column 5, row 6, and the first input cell two
// columns right and three rows down, at 7,9. Both attributes are read before Enter, while the box
// is on the screen.
TEST_F(AskInput, FieldsPlaceAndColourTheBox) {
    uint8_t frame = 0, typed = 0;
    host.then_type("w");
    host.then([&](corvalis_test::RecordingHost& h) {
        frame = attr(5, 6);
        typed = attr(7, 9);
        h.type("\r");
    });
    ask("#ask USER  ignored, Where,5,6,3");
    const auto& box = host.frames.front();
    EXPECT_EQ(uint8_t(box[6][5]), 0xC9);
    EXPECT_NE(box[7].find("Where"), std::string::npos);
    EXPECT_EQ(answer().token, "%USER%");
    EXPECT_EQ(answer().answer, "w");
    EXPECT_EQ(frame, script::palette_attribute(3, 4));
    EXPECT_EQ(typed, script::palette_attribute(3, 1));
}

TEST_F(AskInput, Utf8CharacterCountsOnceAndIsRemovedWhole) {
    host.utf8 = true;
    host.then([](corvalis_test::RecordingHost& h) {
        h.key(0x82);  // é
        h.key('a');
        h.key(0x82);
        h.key(8);
        h.key('\r');
    });
    ask("#ask USER,Your name");
    // The literal is split in two because a hex escape takes in every hex digit that follows, and
    // 'a' is one. Backspace has removed both bytes of the second é.
    EXPECT_EQ(answer().answer, "\xC3\xA9" "a");
}

// Each é takes two bytes, so the 56 that are kept make 112 bytes; a limit counted in bytes would
// stop at 28.
TEST_F(AskInput, Utf8LimitCountsCharacters) {
    host.utf8 = true;
    host.then([](corvalis_test::RecordingHost& h) {
        for (int i = 0; i < 60; ++i) h.key(0x82);
        h.key('\r');
    });
    ask("#ask USER,Your name");
    std::string expected;
    for (int i = 0; i < 56; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(answer().answer, expected);
}

// Typed in a UTF-8 terminal: every character is kept as it was sent; the limit counts
// characters as the box shows them (a combining mark with its letter, a wide one once); the
// line shows the end of the answer that fits in its cells, and Backspace takes a character
// with its marks.
struct WideCase {
    const char* name;
    std::string typed;
    int backspaces;
    // Can be longer than `shown`, as the line has 56 cells while the answer may hold 56 characters
    // of two cells each.
    std::string answer;
    std::string shown;  // the input line's characters, then blanks
};

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class AskTyping : public AskInput, public ::testing::WithParamInterface<WideCase> {};

// The row is gathered cell by cell from the grid, because a wide character fills two cells but
// adds its text once. "山田太郎" takes 8 cells, so 48 blanks must follow and the cursor stands at
// column 20. The cursor is read after the prompt has ended: closing hides it but must leave its
// column alone.
TEST_P(AskTyping, KeepsWhatWasTypedAndShowsItInCells) {
    const WideCase& c = GetParam();
    host.utf8 = true;
    std::string row;
    host.then([&c](corvalis_test::RecordingHost& h) {
        h.type_utf8(c.typed);
        for (int i = 0; i < c.backspaces; ++i) h.key(8);
    });
    host.then([&row](corvalis_test::RecordingHost& h) {
        for (uint8_t col = 12; col < 12 + 56; ++col)
            platform::append_cell_text(row, screen::video.grid.at(col, 19));
        h.key('\r');
    });
    ask("#ask USER,Your name");
    EXPECT_EQ(answer().answer, c.answer);
    EXPECT_EQ(row, c.shown + std::string(56 - platform::text_width(c.shown), ' '));
    EXPECT_EQ(screen::video.cursor.column, 12 + platform::text_width(c.shown));
}

// Sixty wide characters are cut to 56, which need 112 cells, so only the last 28 are shown. In the
// scrolling case 14 Backspaces take "b", "a" and 12 of the 40 wide characters; the 28 left fill
// the 56 cells exactly and the whole answer is in view again.
INSTANTIATE_TEST_SUITE_P(
    Cases, AskTyping,
    ::testing::Values(
        WideCase{"japanese", "山田太郎", 0, "山田太郎", "山田太郎"},
        WideCase{"cyrillic", "Пётр Ильич", 0, "Пётр Ильич", "Пётр Ильич"},
        WideCase{"a wide character erased", "日本", 1, "日", "日"},
        WideCase{"a mark goes with its letter", "e\u0301x", 0, "e\u0301x", "e\u0301x"},
        WideCase{"Backspace takes the letter and its mark", "ae\u0301", 1, "a", "a"},
        WideCase{"a mark first is kept, and shows nothing", "\u0301a", 0, "\u0301a", "a"},
        WideCase{"marks beyond a cell's are refused", "e" + times("\u0301", 10), 0,
                 "e" + times("\u0301", 8), "e" + times("\u0301", 8)},
        WideCase{"fifty-six wide characters, the end shown", times("日", 60), 0, times("日", 56),
                 times("日", 28)},
        WideCase{"the line scrolls back", times("日", 40) + "ab", 14, times("日", 28),
                 times("日", 28)},
        WideCase{"marks count no character", times("e\u0301", 56) + "z", 0,
                 times("e\u0301", 56), times("e\u0301", 56)}));

// The same key that gives a two-byte é with utf8 set is stored here as the single byte 0x82, and
// Backspace removes one byte.
TEST_F(AskInput, WithoutUtf8LocaleTypedBytesStayCodePage) {
    host.utf8 = false;
    host.then([](corvalis_test::RecordingHost& h) {
        h.key(0x82);
        h.key(0x82);
        h.key(8);
        h.key('\r');
    });
    ask("#ask USER,Your name");
    EXPECT_EQ(answer().answer, "\x82");
}

// A box 59 wide cannot fit in 40 columns. The entry is added all the same, as after Escape, but
// the state is IDLE and not ESCAPE, so the failed box does not count as the user backing out.
TEST_F(AskInput, BoxThatCannotOpenKeepsTheToken) {
    host.screen_columns = 40;
    screen::init_video("");
    host.then_type("\r");  // dismisses the error box
    ask("#ask USER,Your name");
    EXPECT_TRUE(host.ever_showed("The menu is too large."));
    ASSERT_EQ(script::answers.answer_count, 1);
    EXPECT_EQ(answer().answer, "%USER%");
    EXPECT_FALSE(answer().typed);
    EXPECT_EQ(ended_state(), interaction::IDLE);
}

// The names N0 to N9 are all different, so the count does not depend on how a repeated name is
// stored.
TEST_F(AskInput, TenthAnswerIsCounted) {
    for (int i = 0; i < 10; ++i) {
        host.then_type("v\r");
        commands::ask_command(commands::RunContext{nullptr, nullptr, "#ask N" + std::to_string(i)});
    }
    EXPECT_EQ(script::answers.answer_count, 10);
}

// The password box.
class Password : public PromptsFixture {
protected:
    // Unlike ask_command, password_command takes the line itself and not a run context. Nothing is
    // stored among the answers.
    void check(const std::string& line) {
        open_option({line, "echo in"});
        ended = commands::password_command(line);
    }
};

struct PasswordCase {
    const char* line;
    const char* typed;
    bool accepted;
};

class PasswordCheck : public Password, public ::testing::WithParamInterface<PasswordCase> {};

// A wrong password opens an error box that holds for a time before it takes a key, so the clock is
// moved on before the Enter that closes it. When the password is accepted that last Enter goes
// unused.
TEST_P(PasswordCheck, ComparesIgnoringLetterCase) {
    const PasswordCase& c = GetParam();
    host.then_type(std::string(c.typed) + "\r");
    if (!c.accepted) host.then([](corvalis_test::RecordingHost& h) { h.clock_ms += 2000; });  // the box's hold
    host.then_type("\r");  // the error box
    check(c.line);
    EXPECT_TRUE(shows(host.frames.front(), "Please enter password:"));
    for (const auto& frame : host.frames) {
        // An empty string is found in any frame, so the check makes sense only when something was
        // typed. The case that types "x" relies on the echo being a capital X.
        if (*c.typed) {
            EXPECT_FALSE(shows(frame, c.typed));
        }
    }
    if (c.accepted) {
        EXPECT_EQ(ended_state(), interaction::CHOOSE);
        EXPECT_EQ(host.idle_calls, 1);
    } else {
        EXPECT_EQ(ended_state(), interaction::ESCAPE);
        EXPECT_EQ(ended_arg(), 1);
        EXPECT_TRUE(shows(host.last_frame(), "This password is not authorized."));
        EXPECT_TRUE(shows(host.last_frame(), "Action aborted."));
    }
    EXPECT_EQ(script::answers.answer_count, 0);
    EXPECT_EQ(screen::windows.level, 0);
}

// "[" and "{" differ by the same bit as a capital and a small letter, so "ab[" against "AB{"
// catches a comparison that masks that bit for every character. "two words" shows that the
// password runs to the end of the line, blanks included, and a line with no password is met by
// Enter alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordCheck,
    ::testing::Values(PasswordCase{"#password OpenSesame", "OpenSesame", true},
                      PasswordCase{"#password OpenSesame", "OPENSESAME", true},
                      PasswordCase{"#password OpenSesame", "opensesame", true},
                      PasswordCase{"#password OpenSesame", "OpenSesam", false},
                      PasswordCase{"#password OpenSesame", "OpenSesame!", false},
                      PasswordCase{"#password two words", "TWO WORDS", true},
                      PasswordCase{"#password ab[", "AB{", false},
                      PasswordCase{"#password ", "", true},
                      PasswordCase{"#password ", "x", false}));

// The input starts at column 22. The fourth cell must be blank: one X for each typed character and
// none beyond.
TEST_F(Password, TypedCharactersShownAsX) {
    host.then_type("abc");
    host.then_type("\r");
    host.then_type("\r");
    check("#password abc");
    EXPECT_EQ(host.frames[1][19].substr(22, 4), "XXX ");
    EXPECT_EQ(ended_state(), interaction::CHOOSE);
}

// Forty characters are typed and the last four must be refused; if they were kept, the text would
// be longer than the password and would not match.
TEST_F(Password, AcceptsThirtySixCharacters) {
    const std::string secret(36, 'p');
    host.then_type(secret + "pppp\r");
    check("#password " + secret);
    EXPECT_EQ(ended_state(), interaction::CHOOSE);
}

// No step is queued for an error box, since Escape must end the prompt without opening one.
TEST_F(Password, EscapeEndsSilently) {
    host.then_type("abc\x1b");
    check("#password abc");
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(host.idle_calls, 1);
    EXPECT_FALSE(host.ever_showed("This password is not authorized."));
}

// A wrong password normally ends in ESCAPE, but a defined function key pressed to close the error
// box takes precedence and its JUMP is what the command returns.
TEST_F(Password, HotKeyAtTheErrorBoxIsFollowed) {
    define_function_key(7);
    host.then_type("wrong\r");
    host.then([](corvalis_test::RecordingHost& h) { h.clock_ms += 2000; });  // the box's hold
    host.then_press(scan::f(7));  // F7
    check("#password right");
    EXPECT_EQ(ended_state(), interaction::JUMP);
    EXPECT_EQ(ended_arg(), 7);
}

// Where an "#ask" box that cannot open ends in IDLE, this one ends in ESCAPE with 1, as a wrong
// password does: the option must not run on when the password could not be asked for.
TEST_F(Password, TooNarrowScreenStopsTheOption) {
    host.screen_columns = 35;
    screen::init_video("");
    host.then_type("\r");
    check("#password abc");
    EXPECT_EQ(ended_state(), interaction::ESCAPE);
    EXPECT_EQ(ended_arg(), 1);
}

}  // namespace
