// Start-up in its fixed order, and the main loop: one wait for an event, then the state it
// left acted on (moving the highlight, leaving a menu, running an option).
#include "app/main_loop.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/fatal.h"
#include "app/handoff.h"
#include "app/options.h"
#include "commands/audit.h"
#include "commands/builtins.h"
#include "commands/runner.h"
#include "interaction/events.h"
#include "interaction/navigation.h"
#include "netware/netware.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/settings.h"

namespace app {

using script::Message;

void start_up(int argc, char** argv) {
    platform::host().prepare_process();
    platform::host().open_terminal();  // clears the screen
    platform::host().discard_keys();
    netware::client_init();
    // Directory services: set up at the first question that needs them.
    netware::defer_directory_services();
    std::atexit(netware::stop_directory_services);
    // The display word counts only when the command line holds exactly two arguments.
    screen::init_video(argc == 3 ? std::string_view(argv[2]) : std::string_view());
    screen::init_mouse();
    if (argc < 2) fatal_error(Message::CALL_FROM_CORVA);
    commands::audit.script = argv[1];
    locate_handoff_name();
    script::load_main_script(argv[1]);
    start_menus();
}

namespace {

using interaction::events;

screen::WindowLevel& top_level() { return screen::windows.levels[screen::windows.level]; }

void show_top_active() {
    screen::draw_menu_window(nullptr);
    screen::move_highlight(script::loader.current_item);
}

// CHOOSE or JUMP: the option runs, again and again while the state stays CHOOSE or JUMP.
void run_chosen_option() {
    auto& l = script::loader;
    top_level().item = l.current_item;
    screen::draw_menu_window(l.current_item);
    script::MenuItem* ran = nullptr;
    uint16_t ran_code = screen::chosen_in_menu;
    while (events.state == interaction::CHOOSE || events.state == interaction::JUMP) {
        top_level().choice_code = screen::chosen_in_menu;
        if (events.state == interaction::JUMP) {
            const uint8_t slot = events.state_arg < script::key_slots ? events.state_arg : 0;
            l.current_item = script::records.key_table[slot];
            top_level().choice_code = screen::chosen_by_slot(slot);
        } else if (ran) {
            // A confirmed prompt runs the same option again. Closing the prompt put the
            // menu's line back as current_item, which is another option when a key ran.
            l.current_item = ran;
            top_level().choice_code = ran_code;
        }
        ran = l.current_item;
        ran_code = top_level().choice_code;
        commands::run_option();
    }
    // A sub-menu the option opened is the top level now, with its first option recorded.
    l.current_item = top_level().item;
    show_top_active();
}

// BACK or ESCAPE: close windows, or at the first menu ask whether to leave.
void leave_menu() {
    auto& w = screen::windows;
    if (w.level > 0) {
        // The first menu is never closed, whatever count a click asked for.
        if (events.state == interaction::ESCAPE && events.state_arg > w.level)
            events.state_arg = w.level;
        screen::close_windows();
        show_top_active();
        return;
    }
    if (!script::settings.exit_allowed) return;
    screen::draw_menu_window(script::loader.current_item);
    commands::confirm_exit();
    show_top_active();
    if (events.state == interaction::JUMP) run_chosen_option();
}

}  // namespace

void main_loop_pass() {
    using namespace interaction;
    wait_event();
    if (events.state == KEY) handle_character(events.state_arg);
    if (move_by_state(events.state, events.state_arg)) return;
    switch (events.state) {
    case BACK:
    case ESCAPE: leave_menu(); break;
    case CHOOSE:
    case JUMP: run_chosen_option(); break;
    default: break;  // IDLE, KEY, CLICK
    }
}

void main_loop() {
    for (;;) main_loop_pass();
}

void run_on_host(int argc, char** argv) {
    try {
        start_up(argc, argv);
        main_loop();
    } catch (const platform::ProcessEnded&) {
        throw;  // a host's ending, not a failure
    } catch (...) {
        // Whatever no part of the program expected (an allocation that failed outside the
        // loader and the windows, a file-system error): the report, never a raw terminal.
        fatal_error(Message::MEMORY_ERROR);
    }
}

void run_program(int argc, char** argv) {
    // --help, --version and --check need no terminal and start no menu.
    if (const std::optional<int> code = run_command_line_option(argc, argv)) std::exit(*code);
    platform::set_host(&platform::real_host());
    run_on_host(argc, argv);
}

}  // namespace app
