// Fuzz target for the reading of the resume record: the input is the whole hand-off file
// (any first line) that a return finds, over a fixed script with sub-menus, dividers,
// function keys, a label that names no menu, a chain deeper than the window stack and a
// menu whose line numbers reach the control bytes. The reading never crashes, reopens only
// menus that exist and that the recorded options open, and deletes the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/handoff.h"
#include "app/main_loop.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"

namespace {

platform::Headless host;
std::filesystem::path work_directory;
std::string handoff_path;

void require(bool holds) {
    if (!holds) std::abort();
}

void remove_work_directory() {
    std::error_code error;
    std::filesystem::remove_all(work_directory, error);
}

std::string fixture_script() {
    std::string s =
        "#notime\n"
        "#f3=Tools\n %Tools\n"
        "#f4=Lost\n %Nowhere\n"
        "#f5=Plain\n echo plain\n"
        "%Main,1,3\n"
        "One\n echo one\n"
        "Divider\n"
        "Tools\n #display\n %Tools\n"
        "Chain\n %Chain1\n"
        "Missing\n %Nowhere\n"
        "Tall\n %Tall\n"
        "%Tools,20,4\n"
        "Edit\n edit\n"
        "Deeper\n %Chain1\n"
        "Back\n %Main\n";
    for (int i = 1; i <= 12; ++i)
        s += "%Chain" + std::to_string(i) + "\nNext\n %Chain" + std::to_string(i + 1) + "\nStay\n stay\n";
    s += "%Tall,1,1\n";
    for (int i = 1; i <= 230; ++i) s += "Line " + std::to_string(i) + "\n %Tools\n";
    return s;
}

// Once: a directory of its own, the script read into records on a screen tall enough for
// the tall menu.
void set_up() {
    std::random_device random;
    work_directory = std::filesystem::temp_directory_path() /
                     ("corvalis-resume-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(work_directory);
    std::atexit(remove_work_directory);
    const std::string script = (work_directory / "fixture.mnu").string();
    std::ofstream(script) << fixture_script();
    handoff_path = (work_directory / "menu.BAT").string();

    host.screen_rows = 240;
    host.on_idle = [](platform::Headless& h) { h.key(13); };  // dismisses error boxes
    platform::set_host(&host);
    app::reset_state();
    script::environment.entries = {"t=" + handoff_path};
    script::environment.found = true;
    screen::init_video("");
    script::load_main_script(script.c_str());
}

bool menu_exists(const script::Menu* menu) {
    for (const script::Menu* m = script::records.first_menu; m; m = m->next)
        if (m == menu) return true;
    return false;
}

bool line_of(const script::Menu* menu, const script::MenuItem* item) {
    for (const script::MenuItem* i = menu->first_item; i; i = i->next)
        if (i == item) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (set_up(), true);
    (void)ready;
    {
        std::ofstream out(handoff_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    screen::reset_windows();
    app::handoff.fresh_start = false;
    try {
        app::start_menus();
    } catch (const platform::ProcessEnded&) {
        std::abort();  // the first menu always opens
    }
    const auto& w = screen::windows;
    require(w.level < screen::window_levels);
    for (int k = 0; k <= w.level; ++k) {
        const screen::WindowLevel& e = w.levels[size_t(k)];
        require(menu_exists(e.menu));
        require(e.item && line_of(e.menu, e.item));
        if (k == 0) {
            require(e.menu == script::records.first_menu);
            continue;
        }
        // The level was opened by the option its record names, chosen or through a key.
        const screen::WindowLevel& below = w.levels[size_t(k - 1)];
        const script::MenuItem* opener = below.item;
        if (below.choice_code != 10) {
            require(below.choice_code >= 11 && below.choice_code - 11 < script::key_slots);
            opener = script::records.key_table[size_t(below.choice_code - 11)];
        }
        require(opener && opener->commands && script::find_menu(opener->commands) == e.menu);
    }
    require(!std::filesystem::exists(handoff_path));
    return 0;
}
