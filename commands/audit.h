// The account in the system log of what users do: one line for every run of an option,
// naming how it ended, one for a confirmed "Exit Menu?", and a line of its own for every
// refused password. A line is key=value pairs (user= tty= script= menu= option= [key=]
// action=, then password=accepted, method=pam or logout=yes where they apply). Titles and names have
// their control bytes escaped, so that nothing can forge a second line; typed answers,
// passwords and command text are never written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/records.h"

namespace commands {

enum class Action : uint8_t {
    HANDOFF,           // the commands went to corva
    EXIT,              // "#exit", or "Exit Menu?" answered Yes
    REBOOT,
    MENU,              // a '%' line opened a sub-menu
    LOGOUT,            // the run logged out and came back to the menu
    BUILTIN,           // built-in commands only, run to the end
    CANCELLED,         // left early: Escape, a failed check, another key's option
    PASSWORD_REFUSED,  // written at once, to the authentication log
};

// What checked the password of the run: the script's own password or hash, or PAM (the
// user's own password), which its lines name as method=pam.
enum class PasswordMethod : uint8_t { SCRIPT, PAM };

// The run being accounted for; nothing in it is looked at before the first line.
struct AuditState {
    std::string_view script;  // the main script as the command line names it
    const script::Menu* menu = nullptr;
    const script::MenuItem* option = nullptr;
    int slot = -1;  // the key slot the option runs through; -1 chosen in the menu
    bool password_accepted = false;
    PasswordMethod password_method = PasswordMethod::SCRIPT;
    bool logged_out = false;
    bool written = false;  // this run's line has been written
};
extern AuditState audit;
void reset_audit();

// A value as a line holds it: bare when it is plain printable text; otherwise in double
// quotes, with control bytes, C1 controls, bytes that are no UTF-8, '"' and '\' as \xNN.
std::string audit_value(std::string_view value);
// The line for the current run ending in `action`.
std::string audit_line(Action action);

// A run of `option`, chosen in `menu` or through key slot `slot`, begins.
void audit_run_started(const script::Menu* menu, const script::MenuItem* option, int slot);
void audit_password_method(PasswordMethod method);
void audit_password_accepted();
void audit_logged_out();
// The run ends: its line, unless one was written for it already.
void audit_run_ended(Action action);
// "Exit Menu?" answered Yes at the first menu.
void audit_exit_confirmed(const script::Menu* first_menu);

}  // namespace commands
