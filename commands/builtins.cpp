// "#display" (a box of the quoted lines after it), "#logout", "#reboot", and the question
// "Exit Menu?" asked when the user backs out of the first menu.
#include "commands/builtins.h"

#include <string>
#include <vector>

#include "app/fatal.h"
#include "script/messages.h"
#include "commands/audit.h"
#include "interaction/events.h"
#include "netware/netware.h"
#include "platform/text.h"
#include "screen/text_box.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;

void show_display(std::string_view text) {
    const size_t column_at = script::next_field(text, 0);
    const size_t row_at = script::next_field(text, column_at);
    const size_t palette_at = script::next_field(text, row_at);
    const uint8_t column = script::parse_number(text, column_at, 255);
    const uint8_t row = script::parse_number(text, row_at, 255);
    const uint8_t palette =
        script::parse_palette_number(text, palette_at, script::settings.message_palette);

    const script::CommandLine* current = script::loader.current_command;
    const std::vector<std::string> lines = screen::display_lines(current ? current->next : nullptr);
    if (!screen::open_text_box(lines, column, row, palette)) return;
    interaction::wait_dismiss();
    screen::close_windows();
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

void confirm_exit() {
    // Built anew for every question; kept outside the stack only so that nothing can
    // point into a frame that has gone.
    static script::Menu question;
    static script::MenuItem yes, no;
    static script::CommandLine placeholder;

    script::MenuItem* highlighted = script::loader.current_item;
    // The answers carry the option's commands only so that they count as choosable.
    script::CommandLine* commands =
        highlighted && highlighted->commands ? highlighted->commands : &placeholder;

    question = script::Menu{};
    question.palette = script::settings.message_palette;
    question.item_count = 2;
    question.title = script::message(Message::EXIT_MENU);
    question.title_length = uint8_t(platform::decoded_length(question.title));
    yes = script::MenuItem{};
    yes.number = 1;
    yes.text = script::message(Message::YES);
    yes.text_length = uint8_t(platform::decoded_length(yes.text));
    yes.commands = commands;
    yes.next = &no;
    no = script::MenuItem{};
    no.number = 2;
    no.text = script::message(Message::NO);
    no.text_length = uint8_t(platform::decoded_length(no.text));
    no.commands = commands;
    no.previous = &yes;
    question.first_item = &yes;

    const uint8_t answer = interaction::run_modal_menu(&question);
    if (answer == 1 && interaction::events.state == interaction::CHOOSE) {
        audit_exit_confirmed(screen::windows.levels[0].menu);
        app::reset_screen();
        app::end_program(1);
    }
}

}  // namespace commands
