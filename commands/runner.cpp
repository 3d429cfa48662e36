// The option runner: an option's command lines substituted, classified and performed in
// order, up to the first ordinary command, which hands the rest of the option to the
// calling script and ends the program. The answers of one run live in script::answers and
// are emptied whenever the runner returns.
#include "commands/runner.h"

#include <array>
#include <utility>

#include "app/fatal.h"
#include "commands/audit.h"
#include "commands/builtins.h"
#include "commands/disk.h"
#include "commands/handoff.h"
#include "commands/prompts.h"
#include "conditions/conditions.h"
#include "interaction/clock.h"
#include "interaction/events.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/reader.h"
#include "script/substitution.h"

namespace commands {

using script::Message;

RunnerState runner;

namespace {

using interaction::events;

// Tested in this order; the first that matches decides.
constexpr std::array<std::pair<std::string_view, CommandClass>, 14> keywords = {{
    {"#display", CMD_DISPLAY},
    {"#space ", CMD_SPACE},
    {"#floppy ", CMD_FLOPPY},
    {"#ask ", CMD_ASK},
    {"#password ", CMD_PASSWORD},
    {"#logout", CMD_LOGOUT},
    {"#reboot", CMD_REBOOT},
    {"#exit", CMD_EXIT},
    {"#if ", CMD_IF},
    {"#endif", CMD_ENDIF},
    {"#if_member", CMD_IF_MEMBER},
    {"#if_username", CMD_IF_USERNAME},
    {"#if_exist", CMD_IF_EXIST},
    {"#else", CMD_ELSE},
}};

bool quoted(const script::CommandLine* line) { return !line->text.empty() && line->text[0] == '"'; }

// Set when a '%' line has run: the sub-menu is what the run did.
bool opened_menu = false;

void open_named_menu() {
    script::Menu* menu = script::find_menu(script::loader.current_command);
    screen::open_menu_window(menu);
    opened_menu = true;
    // The option's later lines are not run, now or later: the sub-menu is what it does.
    events.state = interaction::ESCAPE;
    events.state_arg = 1;
}

void perform(CommandClass c) {
    const std::string& text = runner.text_buffer;
    switch (c) {
    case CMD_PLAIN: commands::write_handoff_file(); return;
    case CMD_MENU: open_named_menu(); return;
    case CMD_DISPLAY: show_display(text); return;
    case CMD_SPACE: space_command(text); return;
    case CMD_FLOPPY: floppy_command(text); return;
    case CMD_ASK: ask_command(text); return;
    case CMD_PASSWORD: password_command(text); return;
    case CMD_LOGOUT: logout_workstation(); return;
    case CMD_REBOOT: reboot_machine();
    case CMD_EXIT:
        audit_run_ended(Action::EXIT);
        app::reset_screen();
        app::end_program(1);
    case CMD_ELSE:
        // Reached only when the section before it ran.
        conditions::skip_commands();
        return;
    case CMD_ENDIF: return;
    default: break;
    }
    if (!run_time_condition(c, text)) conditions::skip_commands();
}

}  // namespace

bool run_time_condition(CommandClass c, std::string_view text) {
    using conditions::Test;
    Test test = Test::COMPARE;
    if (c == CMD_IF_USERNAME) test = Test::USERNAME;
    else if (c == CMD_IF_MEMBER) test = Test::MEMBER;
    else if (c == CMD_IF_EXIST) test = Test::EXIST;
    return conditions::evaluate_condition(test, text, conditions::Moment::RUN);
}

CommandClass classify_command(std::string_view text) {
    if (!text.empty() && text[0] == '%') return CMD_MENU;
    // Every keyword begins with '#'.
    if (text.empty() || text[0] != '#') return CMD_PLAIN;
    for (const auto& [keyword, c] : keywords)
        if (script::match_keyword(text, keyword)) return c;
    return CMD_PLAIN;
}

void run_option() {
    auto& l = script::loader;
    if (!l.current_item) {
        // The timer fired and the script gave it no option.
        interaction::run_saver();
        return;
    }
    {
        const screen::WindowLevel& top = screen::windows.levels[screen::windows.level];
        const int slot = top.choice_code > screen::chosen_in_menu
                             ? top.choice_code - screen::chosen_by_slot(0)
                             : -1;
        audit_run_started(top.menu, l.current_item, slot);
    }
    opened_menu = false;
    l.current_command = l.current_item->commands;
    events.state = interaction::IDLE;
    while (l.current_command && events.state != interaction::ESCAPE &&
           events.state != interaction::JUMP) {
        runner.text_buffer = script::expand_text(l.current_command->text);
        perform(classify_command(runner.text_buffer));
        if (script::answers.answer_count > script::answer_slots)
            app::fatal_error(Message::MEMORY_ERROR);
        if (!l.current_command) break;  // a skipped section ran to the end of the list
        l.current_command = l.current_command->next;
        // Quoted lines are data of the command before them.
        while (l.current_command && quoted(l.current_command)) l.current_command = l.current_command->next;
    }
    const bool left_early = events.state == interaction::ESCAPE || events.state == interaction::JUMP;
    audit_run_ended(opened_menu        ? Action::MENU
                    : audit.logged_out ? Action::LOGOUT
                    : left_early       ? Action::CANCELLED
                                       : Action::BUILTIN);
    script::answers.clear();
}

}  // namespace commands
