// Shared help for screen tests.
#include "app/main_loop.h"
#include "interaction/boxes.h"
#include "screen/text_box.h"
#include "script/environment.h"
#include "support/screen_fixture.h"

#include <random>

#include "app/handoff.h"
#include "interaction/clock.h"
#include "interaction/events.h"
#include "platform/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/messages.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace screen_test {

// Builds menus, function keys and display boxes by hand in the global script records, opens them
// on the headless host, and reads the grid back as text, attributes or whole cells. The plain
// readers look at screen::video as it is at the call; the waited_ readers look at the copies that
// the idle hook of SetUp stored. Because records, settings and video are shared globals, SetUp
// resets them before it installs the host and starts the screen, so a test builds its records
// after that point.
void reset_all_globals() { app::reset_state(); }

namespace {
// Clamps only the exclusive end, so the default 255 becomes 80 on an 80-column screen while 10
// stays 10. A start at or beyond the end gives an empty result.
uint8_t row_end(uint8_t to) { return to > screen::video.screen_columns ? screen::video.screen_columns : to; }
}  // namespace

std::string row_text(uint8_t row, uint8_t from, uint8_t to) {
    std::string out;
    for (int c = from; c < row_end(to); ++c)
        platform::append_cell_text(out, screen::video.grid.at(uint8_t(c), row));
    return out;
}

std::string screen_text() {
    std::string out;
    // last_row is an index, not a count, hence <=. The newline goes before each row but the first,
    // so 25 rows give 24 newlines and none at the end.
    for (int r = 0; r <= screen::video.last_row; ++r) {
        if (r) out += '\n';
        out += row_text(uint8_t(r));
    }
    return out;
}

std::vector<uint8_t> row_attributes(uint8_t row, uint8_t from, uint8_t to) {
    std::vector<uint8_t> out;
    for (int c = from; c < row_end(to); ++c) out.push_back(attr_at(uint8_t(c), row));
    return out;
}

std::string attribute_map(uint8_t row, const std::map<uint8_t, char>& legend, uint8_t from,
                          uint8_t to) {
    std::string out;
    for (uint8_t a : row_attributes(row, from, to)) {
        // An unknown attribute still takes one character, so positions in the result match
        // columns: attributes 07 07 70 with a legend for 07 alone, 'n', give "nn?".
        auto it = legend.find(a);
        out += it == legend.end() ? '?' : it->second;
    }
    return out;
}

uint8_t attr_at(uint8_t column, uint8_t row) { return screen::video.grid.at(column, row).attr; }
char32_t char_at(uint8_t column, uint8_t row) {
    return platform::cell_character(screen::video.grid.at(column, row));
}
std::vector<platform::Cell> snapshot() { return screen::video.grid.cells; }

std::filesystem::path make_temp_dir(const std::string& tag) {
    std::random_device random;
    for (;;) {
        const auto dir = std::filesystem::temp_directory_path() /
                         ("corvalis_" + tag + "_" + std::to_string(random()) + std::to_string(random()));
        // False means the directory already existed, so another name is drawn. Other failures
        // throw from this overload instead of looping for ever.
        if (std::filesystem::create_directory(dir)) return dir;
    }
}

Line option(std::string text, std::vector<std::string> commands) {
    // An empty command list is what marks a divider, so an option asked for without commands gets
    // a placeholder.
    if (commands.empty()) commands.push_back("echo");
    return Line{std::move(text), std::move(commands)};
}

Line divider(std::string text) { return Line{std::move(text), {}}; }

// Links the lines in the order given. An empty list yields null, which add_function_key relies on
// to leave a slot empty.
script::CommandLine* command_list(const std::vector<std::string>& texts) {
    script::CommandLine* first = nullptr;
    script::CommandLine* last = nullptr;
    for (const auto& t : texts) {
        auto* line = script::records.new_command();
        line->text = script::records.keep_text(t);
        if (last) last->next = line;
        else first = line;
        last = line;
    }
    return first;
}

script::Menu* add_menu(const std::string& title, const std::vector<Line>& lines,
                       uint8_t column, uint8_t row, uint8_t palette) {
    auto& r = script::records;
    auto* menu = r.new_menu();
    menu->title = script::records.keep_text(title);
    menu->title_length = uint8_t(platform::text_width(title));
    menu->column = column;
    menu->row = row;
    menu->palette = palette;
    script::MenuItem* last = nullptr;
    for (const auto& wanted : lines) {
        auto* item = r.new_item();
        item->text = script::records.keep_text(wanted.text);
        item->text_length = uint8_t(platform::text_width(wanted.text));
        // Dividers are counted too: from a count of zero, an option, a divider and an option get
        // 1, 2 and 3.
        item->number = uint8_t(++menu->item_count);
        item->commands = command_list(wanted.commands);
        // Items are linked both ways. The assignment below picks its target: first_item for the
        // first line, the previous item's next for the others.
        item->previous = last;
        (last ? last->next : menu->first_item) = item;
        last = item;
    }
    if (!r.first_menu) {
        r.first_menu = menu;
    } else {
        auto* m = r.first_menu;
        while (m->next) m = m->next;
        m->next = menu;
    }
    return menu;
}

script::Menu* add_menu_of(int count, const std::string& title, uint8_t column, uint8_t row) {
    std::vector<Line> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(option("Option " + std::to_string(i)));
    return add_menu(title, lines, column, row);
}

// The key number is the table index itself, without a shift. The item is returned even when it has
// no commands, but then the table holds null and only the caller can reach it.
script::MenuItem* add_function_key(int key, const std::string& label,
                                   std::vector<std::string> commands) {
    auto* item = script::records.new_item();
    item->text = script::records.keep_text(label);
    item->text_length = uint8_t(platform::text_width(label));
    item->commands = command_list(commands);
    // Loading empties a slot whose definition has no commands.
    script::records.key_table[size_t(key)] = item->commands ? item : nullptr;
    return item;
}

script::DisplayBox* add_display_box(const std::vector<std::string>& lines, uint8_t column,
                                    uint8_t row, uint8_t palette) {
    auto& r = script::records;
    auto* box = r.new_box();
    box->lines = command_list(lines);
    box->column = column;
    box->row = row;
    box->palette = palette;
    // Boxes have a tail pointer, so no walk is needed as for menus; last_display_box must move
    // with each append or the next box would overwrite a link.
    if (r.last_display_box) r.last_display_box->next = box;
    else r.first_display_box = box;
    r.last_display_box = box;
    return box;
}

int open_menu(script::Menu* menu) {
    return interaction::open_menu(menu, script::settings.quickselect).opened ? 1 : 0;
}

bool open_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
              uint8_t palette) {
    const screen::Refusal why = screen::open_text_box(lines, column, row, palette);
    if (why == screen::Refusal::OPENED) return true;
    interaction::report_refusal(why);
    return false;
}

void ScreenTest::SetUp() {
    reset_all_globals();
    platform::set_host(&host);
    start_screen();
    // The clock would write into the header at every wait; tests that want it switch it on.
    script::settings.show_clock = false;
    // The copy is taken before the key is typed, so it shows an error box still open. The hook
    // reads dismiss_key at each wait, so a test may change it midway.
    host.on_idle = [this](platform::Headless& h) {
        waits.push_back(snapshot());
        h.key(dismiss_key);
    };
}

std::string ScreenTest::waited_row(size_t index, uint8_t row, uint8_t from, uint8_t to) const {
    std::string out;
    // Cells lie row after row: at 80 columns, row 2 column 5 is index 165. The current width is
    // used, so it must still be the one the copy was made at. An index with no such wait throws.
    const auto& cells = waits.at(index);
    for (int c = from; c < row_end(to); ++c)
        platform::append_cell_text(out, cells[size_t(row) * screen::video.screen_columns + size_t(c)]);
    return out;
}

uint8_t ScreenTest::waited_attr(size_t index, uint8_t column, uint8_t row) const {
    return waits.at(index)[size_t(row) * screen::video.screen_columns + column].attr;
}

void ScreenTest::TearDown() {
    reset_all_globals();
    // The host is a member of the fixture, so the global pointer to it must go before the fixture
    // is destroyed.
    platform::set_host(nullptr);
}

void ScreenTest::start_screen(const std::string& display_word) {
    host.open_terminal();
    screen::init_video(display_word);
    screen::init_mouse();
}

}  // namespace screen_test
