// "#display" (a box of the quoted lines after it), "#logout", "#reboot", and the question
// "Exit Menu?" asked when the user backs out of the first menu.
#include "commands/builtins.h"

#include <string>
#include <vector>

#include "app/fatal.h"
#include "commands/audit.h"
#include "interaction/boxes.h"
#include "netware/netware.h"
#include "screen/text_box.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;

interaction::Outcome show_display(const RunContext& run) {
    const std::string_view text = run.text;
    const size_t column_at = script::next_field(text, 0);
    const size_t row_at = script::next_field(text, column_at);
    const size_t palette_at = script::next_field(text, row_at);
    const uint8_t column = script::parse_number(text, column_at, 255);
    const uint8_t row = script::parse_number(text, row_at, 255);
    const uint8_t palette =
        script::parse_palette_number(text, palette_at, script::settings.message_palette);
    const std::vector<std::string> lines =
        screen::display_lines(run.command ? run.command->next : nullptr);
    return interaction::show_box(lines, column, row, palette);
}

void logout_workstation() {
    netware::logout_workstation();
    audit_logged_out();
}

void reboot_machine() {
    audit_run_ended(Action::REBOOT);
    app::reset_screen();
    // The calling script asks the system to restart: the program never does it itself.
    app::end_program(3);
}

interaction::Event confirm_exit() {
    screen::TransientWindow question;
    question.set_title(script::message(Message::EXIT_MENU));
    question.place(255, 255, script::settings.message_palette);
    question.add_line(script::message(Message::YES), true);
    question.add_line(script::message(Message::NO), true);

    const interaction::Choice answer =
        interaction::run_modal_menu(question, script::settings.quickselect);
    if (answer.number == 1 && answer.event.state == interaction::CHOOSE) {
        audit_exit_confirmed(screen::windows.levels[0].menu);
        app::reset_screen();
        app::end_program(1);
    }
    return answer.event;
}

}  // namespace commands
