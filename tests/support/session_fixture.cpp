// Whole sessions on the headless host, and the fresh start each kept screen is compared with.
#include "support/session_fixture.h"

#include <sstream>

#include "app/main_loop.h"
#include "platform/text.h"
#include "screen/video.h"
#include "script/settings.h"

namespace session_support {

// Plays whole sessions on the headless host and checks the screens they leave. Small builders make
// Input and Moment values; play() turns each Moment into a step that the main loop runs at a wait,
// keeping a Shot where one is named. fresh() then starts again with a shot's time, size, script
// and inputs, and same_screen() compares the two results. Call start() before play(), and
// expect_each_as_fresh() after it, since each fresh start resets the host and records that the
// session was using.
Input type(std::string chars) { return Input{std::move(chars), 0, std::nullopt}; }
Input press(uint8_t scan) { return Input{"", scan, std::nullopt}; }
Input mouse(uint8_t column, uint8_t row, uint8_t buttons) {
    return Input{"", 0, platform::Pointer{column, row, buttons}};
}

// The then_ methods change a copy and return it, so calls can be chained and the original reused.
// The order of the chain does not matter, because play() applies the parts in its own fixed order.
Moment Moment::then_clock(platform::LocalTime t) const {
    Moment m = *this;
    m.time = t;
    return m;
}
Moment Moment::then_input(std::vector<Input> in) const {
    Moment m = *this;
    m.input = std::move(in);
    return m;
}
Moment Moment::then_resize(uint8_t columns, uint8_t rows) const {
    Moment m = *this;
    m.size = std::make_pair(columns, rows);
    return m;
}
Moment check(std::string label, std::vector<Input> same_as, std::string same_script) {
    Moment m;
    m.check = std::move(label);
    m.same_as = std::move(same_as);
    m.same_script = std::move(same_script);
    return m;
}
Moment clock(platform::LocalTime t) { return Moment{}.then_clock(t); }
Moment input(std::vector<Input> in) { return Moment{}.then_input(std::move(in)); }
Moment resize(uint8_t columns, uint8_t rows) { return Moment{}.then_resize(columns, rows); }
Moment saver_then(std::vector<Input> in) {
    Moment m = input(std::move(in));
    m.saver = true;
    return m;
}

Moment notice(std::string text) {
    Moment m;
    m.notice = std::move(text);
    return m;
}

namespace {

::testing::AssertionResult notice_screen(const platform::Grid& g, const std::string& text) {
    // With last_row 24 the text belongs on row 12; 12 characters on 80 columns start at column 34,
    // and an odd remainder leaves the extra blank on the right. Length is counted in bytes and
    // each byte is matched to one cell, so the text must be ASCII.
    const int row = g.last_row / 2;
    const int column = (g.columns - int(text.size())) / 2;
    for (int r = 0; r <= g.last_row; ++r)
        for (int c = 0; c < g.columns; ++c) {
            const bool in_text = r == row && c >= column && c < column + int(text.size());
            // Cells outside the text must be blanks with attribute 07, so a stray colour fails the
            // check as much as a stray character.
            const platform::Cell want{uint32_t(in_text ? text[size_t(c - column)] : ' '), 0x07};
            if (g.at(uint8_t(c), uint8_t(r)) != want)
                return ::testing::AssertionFailure()
                       << "cell " << c << "," << r << " of the notice: "
                       << int(g.at(uint8_t(c), uint8_t(r)).ch) << "/"
                       << int(g.at(uint8_t(c), uint8_t(r)).attr);
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult saver_screen(const platform::Grid& g) {
    // A row counts as text if one cell is anything but a space with attribute 0, so a coloured
    // space counts too. Which row it is and what it says are not checked.
    int text_rows = 0;
    for (int r = 0; r <= g.last_row; ++r) {
        bool blank = true;
        for (int c = 0; c < g.columns; ++c)
            if (g.at(uint8_t(c), uint8_t(r)) != platform::Cell{' ', 0}) blank = false;
        if (!blank) ++text_rows;
    }
    if (text_rows != 1) return ::testing::AssertionFailure() << text_rows << " rows of text";
    return ::testing::AssertionSuccess();
}

}  // namespace

platform::LocalTime at(uint8_t hour, uint8_t minute, uint8_t weekday, uint8_t day,
                       uint8_t month) {
    return platform::LocalTime{hour, minute, weekday, day, month};
}

// Empty parts are skipped, so scan code 0 means no key. An Input with several parts queues its
// characters first, then the key, then the pointer.
void SessionTest::queue(const Input& in) {
    if (!in.type.empty()) host.type(in.type);
    if (in.press) host.press(in.press);
    if (in.mouse) host.mouse(in.mouse->column, in.mouse->row, in.mouse->buttons);
}

void SessionTest::start(uint8_t columns, uint8_t rows, platform::LocalTime time) {
    // The same host serves several starts, so keys, pointer reports and a pending size change left
    // by the last session are dropped, or the new one would read them.
    host.keys.clear();
    host.pointer_reports.clear();
    host.pointer = platform::Pointer{};
    host.error_output.clear();
    host.size_change_ready = false;
    host.screen_columns = columns;
    host.screen_rows = rows;
    host.time = time;
    interaction_support::reset_everything(host);
    // Set after the reset, which would undo it, and before the load, so that the script can still
    // switch the clock off.
    script::settings.show_clock = true;
    interaction_support::set_t(dir.file("menu.BAT"));
    load(script_for_start.empty() ? script : script_for_start);
}

void SessionTest::play(const std::vector<Moment>& steps) {
    std::vector<Fixture::Step> run_steps;
    for (const Moment& s : steps) {
        // The step runs later, inside run(), so it holds its own copy of the Moment and reads what
        // the host presents at that wait.
        run_steps.push_back([this, s] {
            // The shot is kept before the clock, size and input change, so it records the time and
            // size its screen was drawn under. A step that checks at 10:00 and moves to 10:01 is
            // compared with a fresh start at 10:00.
            if (!s.check.empty())
                shots.push_back(Shot{s.check, host.presented, host.presented_cursor, host.time,
                                     host.screen_columns, host.screen_rows, s.same_as,
                                     s.same_script});
            if (!s.notice.empty()) {
                EXPECT_TRUE(notice_screen(host.presented, s.notice)) << s.notice;
                EXPECT_FALSE(host.presented_cursor.visible);
            }
            if (s.saver) {
                EXPECT_TRUE(saver_screen(host.presented)) << "the saver";
            }
            if (s.time) host.time = *s.time;
            if (s.size) host.resize(s.size->first, s.size->second);
            for (const Input& in : s.input) queue(in);
        });
    }
    run(run_steps);
}

Shot SessionTest::fresh(const Shot& like) {
    script_for_start = like.same_script;
    start(like.columns, like.rows, like.time);
    // Cleared at once so that the other script serves this start only; a later start() falls back
    // to the session's own.
    script_for_start.clear();
    for (const Input& in : like.same_as) queue(in);
    run();
    return Shot{like.label + " (fresh start)", host.presented, host.presented_cursor,
                host.time, like.columns, like.rows, {}, {}};
}

void SessionTest::expect_each_as_fresh() {
    const std::vector<Shot> kept = shots;
    // EXPECT, not ASSERT: a shot that differs does not stop the remaining ones from being
    // compared.
    for (const Shot& shot : kept) EXPECT_TRUE(same_screen(shot, fresh(shot))) << shot.label;
}

namespace {

std::string row_chars(const platform::Grid& g, int row) {
    std::string out;
    for (int c = 0; c < g.columns; ++c)
        platform::append_cell_text(out, g.at(uint8_t(c), uint8_t(row)));
    return out;
}

std::string row_attrs(const platform::Grid& g, int row) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int c = 0; c < g.columns; ++c) {
        const uint8_t a = g.at(uint8_t(c), uint8_t(row)).attr;
        // High digit first, then low: attribute 0x1F prints as "1F ". Each cell takes three
        // characters, so column c starts at position 3 * c.
        out += hex[a >> 4];
        out += hex[a & 15];
        out += ' ';
    }
    return out;
}

}  // namespace

::testing::AssertionResult same_screen(const Shot& got, const Shot& want) {
    // Sizes must match before any cell is read, because the loop below uses the bounds of one grid
    // to index both.
    if (got.grid.columns != want.grid.columns || got.grid.last_row != want.grid.last_row)
        return ::testing::AssertionFailure()
               << got.label << ": " << int(got.grid.columns) << " x " << got.grid.last_row + 1
               << ", " << want.label << ": " << int(want.grid.columns) << " x "
               << want.grid.last_row + 1;
    std::ostringstream diff;
    int differing = 0;
    for (int r = 0; r <= got.grid.last_row; ++r) {
        bool same = true;
        for (int c = 0; c < got.grid.columns && same; ++c)
            same = got.grid.at(uint8_t(c), uint8_t(r)) == want.grid.at(uint8_t(c), uint8_t(r));
        if (same) continue;
        // Every differing row is counted but only the first six are printed: with ten, the message
        // shows six and still says 10.
        if (++differing > 6) continue;
        diff << "row " << r << "\n  got  " << row_chars(got.grid, r) << "\n  want "
             << row_chars(want.grid, r) << "\n  got  " << row_attrs(got.grid, r) << "\n  want "
             << row_attrs(want.grid, r) << "\n";
    }
    const auto& a = got.cursor;
    const auto& b = want.cursor;
    // Hidden, the cursor rests on the highlighted option: there too it must be the same.
    if (a.visible != b.visible || a.column != b.column || a.row != b.row)
        diff << "cursor " << a.visible << " " << int(a.column) << "," << int(a.row) << " want "
             << b.visible << " " << int(b.column) << "," << int(b.row) << "\n";
    // A cursor mismatch adds to the text without counting a row, so both are tested. A failure "in
    // 0 rows" means that only the cursor differs.
    if (differing == 0 && diff.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.label << " differs from " << want.label << " in " << differing << " rows\n"
           << diff.str();
}

}  // namespace session_support
