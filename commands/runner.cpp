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
#include "interaction/boxes.h"
#include "interaction/clock.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/reader.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;

namespace {

using interaction::Event;
using interaction::Outcome;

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

// A '%' line: the sub-menu opens on top (or the box says why not), and the option's later
// lines are not run, now or later: the sub-menu is what it does.
Event open_named_menu(const RunContext& run) {
    script::Menu* menu = script::find_menu(run.command);
    interaction::open_menu(menu, script::settings.quickselect);
    return interaction::escape(1);
}

Outcome perform(CommandClass c, RunContext& run, bool& opened_menu) {
    const std::string& text = run.text;
    switch (c) {
    case CMD_PLAIN: return write_handoff_file(run.command);
    case CMD_MENU: opened_menu = true; return open_named_menu(run);
    case CMD_DISPLAY: return show_display(run);
    case CMD_SPACE: return space_command(text);
    case CMD_FLOPPY: return floppy_command(text);
    case CMD_ASK: return ask_command(run);
    case CMD_PASSWORD: return password_command(text);
    case CMD_LOGOUT: logout_workstation(); return std::nullopt;
    case CMD_REBOOT: reboot_machine();
    case CMD_EXIT:
        audit_run_ended(Action::EXIT);
        app::reset_screen();
        app::end_program(1);
    case CMD_ELSE:
        // Reached only when the section before it ran.
        run.command = conditions::skip_commands(run.command);
        return std::nullopt;
    case CMD_ENDIF: return std::nullopt;
    default: break;
    }
    if (!run_time_condition(c, text)) run.command = conditions::skip_commands(run.command);
    return std::nullopt;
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

Event run_option(script::MenuItem* option) {
    using interaction::ESCAPE;
    using interaction::JUMP;
    if (!option) {
        // The timer fired and the script gave it no option.
        interaction::run_saver();
        return {};
    }
    {
        const screen::WindowLevel& top = *screen::top_level();
        const int slot = top.choice_code > screen::chosen_in_menu
                             ? top.choice_code - screen::chosen_by_slot(0)
                             : -1;
        audit_run_started(top.menu, option, slot);
    }
    bool opened_menu = false;
    RunContext run{option, option->commands, {}};
    Event left;  // what the last command that waited ended with
    while (run.command && left.state != ESCAPE && left.state != JUMP) {
        run.text = script::expand_text(run.command->text);
        if (const Outcome ended = perform(classify_command(run.text), run, opened_menu))
            left = *ended;
        if (script::answers.answer_count > script::answer_slots)
            app::fatal_error(Message::MEMORY_ERROR);
        if (!run.command) break;  // a skipped section ran to the end of the list
        run.command = run.command->next;
        // Quoted lines are data of the command before them.
        while (run.command && quoted(run.command)) run.command = run.command->next;
    }
    const bool left_early = left.state == ESCAPE || left.state == JUMP;
    audit_run_ended(opened_menu        ? Action::MENU
                    : audit.logged_out ? Action::LOGOUT
                    : left_early       ? Action::CANCELLED
                                       : Action::BUILTIN);
    script::answers.clear();
    return left;
}

}  // namespace commands
