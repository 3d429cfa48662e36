// Start-up in its fixed order, and the main loop: one wait for an event, then the event acted
// on (moving the highlight, leaving a menu, running an option).
#include "app/main_loop.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "app/fatal.h"
#include "app/handoff.h"
#include "app/options.h"
#include "commands/audit.h"
#include "commands/builtins.h"
#include "commands/runner.h"
#include "interaction/clock.h"
#include "interaction/events.h"
#include "interaction/navigation.h"
#include "interaction/rebuild.h"
#include "netware/netware.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace app {

using script::Message;

void reset_state() {
    script::reset_messages();
    script::reset_settings();
    script::reset_environment();
    script::reset_script();
    script::answers.clear();
    screen::reset_video();
    screen::reset_windows();
    screen::reset_footer();
    interaction::reset_events();
    interaction::reset_clock();
    interaction::reset_rebuild();
    commands::reset_audit();
    reset_handoff();
    set_report_form(ReportForm::BANNER);
    set_endings(Endings::REAL);
    netware::reset_directory_services();
    netware::reset_answered_user();
}

namespace {

// corva's private directory, which holds the hand-off file, is the session's: a directory
// that did not answer is remembered there for the starts that follow.
void remember_directory_outages() {
    std::string name;
    if (!script::get_handoff_name(name) || name.front() != '/') return;
    netware::remember_outages_in(name.substr(0, name.rfind('/')), &script::settings.directory_retry);
}

}  // namespace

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
    remember_directory_outages();
    script::load_main_script(argv[1]);
    start_menus();
}

namespace {

using interaction::Event;

void show_top_active() {
    screen::draw_menu_window(nullptr);
    screen::move_highlight(screen::top_level()->item);
}

// CHOOSE or JUMP: the option runs, again and again while it ends with CHOOSE or JUMP.
void run_chosen_option(Event e) {
    screen::draw_menu_window(screen::top_level()->item);
    script::MenuItem* ran = nullptr;
    uint16_t ran_code = screen::chosen_in_menu;
    while (e.state == interaction::CHOOSE || e.state == interaction::JUMP) {
        screen::WindowLevel& top = *screen::top_level();
        script::MenuItem* option = top.item;
        top.choice_code = screen::chosen_in_menu;
        if (e.state == interaction::JUMP) {
            const uint8_t slot = e.arg < script::key_slots ? e.arg : 0;
            option = script::records.key_table[slot];
            top.choice_code = screen::chosen_by_slot(slot);
        } else if (ran) {
            // A confirmed prompt runs the same option again, a key slot's too.
            option = ran;
            top.choice_code = ran_code;
        }
        ran = option;
        ran_code = top.choice_code;
        e = commands::run_option(option);
    }
    // A sub-menu the option opened is the top level now, with its first option highlighted.
    show_top_active();
}

// BACK or ESCAPE: close windows, or at the first menu ask whether to leave.
void leave_menu(Event e) {
    auto& w = screen::windows;
    if (w.level > 0) {
        // The first menu is never closed, whatever count a click asked for.
        const int count = e.state == interaction::ESCAPE ? std::min<int>(e.arg, w.level) : 1;
        screen::close_windows(count);
        show_top_active();
        return;
    }
    if (!script::settings.exit_allowed) return;
    screen::draw_menu_window(screen::top_level()->item);
    const Event answer = commands::confirm_exit();
    show_top_active();
    if (answer.state == interaction::JUMP) run_chosen_option(answer);
}

}  // namespace

void main_loop_pass() {
    using namespace interaction;
    Event e = wait_event();
    if (e.state == KEY) e = handle_character(e.arg);
    if (move_by_event(e)) return;
    switch (e.state) {
    case BACK:
    case ESCAPE: leave_menu(e); break;
    case CHOOSE:
    case JUMP: run_chosen_option(e); break;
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
