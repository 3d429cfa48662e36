// Test helpers for the interaction, the runner and the hand-off.
#include "script/environment.h"
#include "support/interaction_fixture.h"
#include "support/cells.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/handoff.h"
#include "app/main_loop.h"
#include "commands/audit.h"
#include "interaction/clock.h"
#include "interaction/events.h"
#include "platform/text.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace interaction_support {

// The host goes in before init_video and init_mouse, so the screen is set up on the test's host.
// The environment flag and the clock setting come after reset_state, so the reset cannot undo
// them.
void reset_everything(platform::Headless& host) {
    platform::set_host(&host);
    app::reset_state();
    script::environment.found = true;  // an empty environment unless a test sets one
    screen::init_video("");
    screen::init_mouse();
    script::settings.show_clock = false;  // screens compare without the time of day
}

// The host is a member of the fixture and dies with it just after this, so the program's global
// pointer to it must be cleared first.
void Fixture::TearDown() { platform::set_host(nullptr); }

bool Fixture::run(std::vector<Step> steps) {
    size_t next = 0;
    // Throwing from the idle hook is the way out of the main loop once the steps are used up; run
    // then returns false.
    host.on_idle = [&](platform::Headless&) {
        if (next == steps.size()) throw platform::InputExhausted{};
        // The index moves on before the step runs, so an idle wait reached from within the step
        // plays the following one, not the same one again.
        steps[next++]();
    };
    bool ended = false;
    try {
        app::main_loop();
    } catch (const platform::InputExhausted&) {
    } catch (const platform::ProcessEnded& e) {
        code = e.code;
        ended = true;
    }
    // The hook refers to locals of this call and must not outlive it.
    host.on_idle = nullptr;
    // A program that ends early leaves steps unplayed: ending during the second of three gives 2
    // against 3. The failure is not fatal, so the result is still returned.
    EXPECT_EQ(next, steps.size()) << "steps left over";
    return ended;
}

// Rows are searched one at a time, so text that runs over from one row to the next is not found.
bool Fixture::screen_has(const std::string& text) {
    for (int row = 0; row <= screen::video.last_row; ++row)
        if (row_text(row).find(text) != std::string::npos) return true;
    return false;
}

// The base SetUp resets the records first; `t` is set after it to survive. Only the name is set
// here, no menu.BAT is created.
void ScriptFixture::SetUp() {
    Fixture::SetUp();
    set_t(dir.file("menu.BAT"));
}

void ScriptFixture::load(const std::string& text) {
    dir.write("menu.mnu", text);
    script::load_main_script(dir.file("menu.mnu").c_str());
    // A failed assertion returns from load only, before the menus start; the test body itself goes
    // on.
    ASSERT_TRUE(host.error_output.empty()) << host.error_output;
    app::start_menus();
}

// Menus are chained in the order they are made, so the first one made after a reset becomes the
// first menu.
script::Menu* make_menu(const std::string& title) {
    script::Menu* m = script::records.new_menu();
    m->title = script::records.keep_text(title);
    m->title_length = uint8_t(platform::text_width(title));
    if (!script::records.first_menu) {
        script::records.first_menu = m;
    } else {
        script::Menu* last = script::records.first_menu;
        while (last->next) last = last->next;
        last->next = m;
    }
    return m;
}

namespace {

script::MenuItem* add_line(script::Menu* menu, const std::string& text) {
    script::MenuItem* item = script::records.new_item();
    item->text = script::records.keep_text(text);
    item->text_length = uint8_t(platform::text_width(text));
    // Numbers start at 1 and dividers take one too: option, divider, option become 1, 2, 3.
    item->number = uint8_t(++menu->item_count);
    if (!menu->first_item) {
        menu->first_item = item;
    } else {
        script::MenuItem* last = menu->first_item;
        while (last->next) last = last->next;
        last->next = item;
        item->previous = last;
    }
    return item;
}

}  // namespace

void add_commands(script::MenuItem* item, std::initializer_list<std::string> commands) {
    // The tail is the address of a link, not of a record, so an empty list and a filled one are
    // extended alike, and a second call adds after the first call's commands.
    script::Link<script::CommandLine>* tail = &item->commands;
    while (*tail) tail = &(*tail)->next;
    for (const std::string& text : commands) {
        script::CommandLine* c = script::records.new_command();
        c->text = script::records.keep_text(text);
        *tail = c;
        tail = &c->next;
    }
}

script::MenuItem* add_option(script::Menu* menu, const std::string& text,
                             std::initializer_list<std::string> commands) {
    script::MenuItem* item = add_line(menu, text);
    add_commands(item, commands);
    return item;
}

script::MenuItem* add_divider(script::Menu* menu, const std::string& text) {
    return add_line(menu, text);
}

// The key is the index into key_table, so defining it again replaces the record there; key_count
// stays as it was. The number field carries the label's end.
script::MenuItem* set_function_key(int key, uint8_t label_end,
                                   std::initializer_list<std::string> commands) {
    script::MenuItem* item = script::records.new_item();
    item->number = label_end;
    item->text = script::records.keep_text("F" + std::to_string(key));
    add_commands(item, commands);
    script::records.key_table[size_t(key)] = item;
    return item;
}

// This kind of record keeps the character in number and the scan code in text_length, and takes
// its slot from key_count.
script::MenuItem* add_key_definition(uint8_t ch, uint8_t scan,
                                     std::initializer_list<std::string> commands) {
    script::MenuItem* item = script::records.new_item();
    item->number = ch;
    item->text_length = scan;
    add_commands(item, commands);
    script::records.key_table[script::records.key_count++] = item;
    return item;
}

// The frame is computed from the menu as it stands, so add all lines first. A title 4 wide with
// lines of 6 and 10 gives width 13; three lines give height 6; at left 5, top 2 the far edges are
// 18 and 8.
void show_by_hand(script::Menu* menu, uint8_t left, uint8_t top) {
    auto& w = screen::windows;
    w.level = w.level == screen::no_window ? 0 : uint8_t(w.level + 1);
    screen::WindowLevel& e = w.levels[w.level];
    uint8_t width = uint8_t(menu->title_length + 3);
    for (const script::MenuItem* line = menu->first_item; line; line = line->next)
        width = std::max<uint8_t>(width, uint8_t(line->text_length + 3));
    const uint8_t height = uint8_t(menu->item_count + 3);
    e.menu = menu;
    e.geometry = screen::Geometry{left, uint8_t(left + width), width,
                                  top,  uint8_t(top + height), height};
    // Lines without commands are passed over; a menu with nothing else gets a null current item.
    script::MenuItem* first = menu->first_item;
    while (first && !first->commands) first = first->next;
    e.item = first;
    e.choice_code = 10;
    e.numbered = script::settings.quickselect;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvalis-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, hence the writable buffer, which then holds the
    // real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out << bytes;
}

// A missing file reads as an empty string; use exists to tell it from an empty file.
std::string TempDir::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(const std::string& name) const {
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling symlink counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(file(name), ec));
}

void put_answer(const std::string& token, const std::string& answer, bool typed) {
    auto& a = script::answers;
    a.entries[a.answer_count] = script::Answer{token, answer, typed};
    ++a.answer_count;
}

void set_t(const std::string& value) {
    auto& env = script::environment.entries;
    // Any earlier `t` goes first, leaving one entry. The match is on the prefix "t=" at the start,
    // so "path=x" stays.
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("t=", 0) == 0; }),
              env.end());
    env.push_back("t=" + value);
    script::environment.found = true;
}

int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // A shell killed by a signal also gives -1; a command the shell cannot find gives the shell's
    // own 127.
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Blanks at the end of the row are kept, so the string spans the full width of the grid.
std::string row_text(int row) {
    std::string s;
    const auto& g = screen::video.grid;
    for (int x = 0; x < g.columns; ++x) corvalis_test::append_cp437(s, g.at(uint8_t(x), uint8_t(row)));
    return s;
}

}  // namespace interaction_support
