// The message table and its built-in texts.
#include "script/messages.h"

#include <array>

namespace script {
namespace {

// Holds the built-in texts and the working copy that lookups read, so a script's language lines
// can change what is shown while the originals stay intact. Lookup, replacement and reset all go
// by position, so the order here must match the Message numbers exactly. A text left out would
// shift those after it and leave a null pointer at the end, which the copying into strings cannot
// take.
const std::array<const char*, message_count> kBuiltIn = {
    "Memory allocation error.",
    "Unable to open file.",
    "Syntax Error.",
    "Illegal or Missing Value.",
    "Unexpected menu structure.",
    "Unable to display menu script.",
    "Improper 't' enviroment variable",
    "Bad command line parameter",
    "file",
    "line",
    "Corvalis v1.78",
    "Exit Menu?",
    "No",
    "Yes",
    "Please enter password:",
    "This password is not authorized.",
    "Action aborted.",
    "Invalid drive label.",
    "Unable to search drive.",
    "This option requires %lu K bytes",
    "of free disk space on drive %c:.",
    "This Application Requires a User's Diskette.",
    "** Please Insert a Formatted Diskette. **",
    "Press Any Key When Ready,",
    "or Escape to Exit.",
    "Looking for a Formatted Diskette.",
    "Please wait.",
    "No Formated Floppy Diskette Was Found.",
    "Action Aborted.",
    "Unable to display text box.",
    "The box is too large.",
    "Error - Error - Error - Error",
    "Press any key to continue.",
    "Unable to display menu.",
    "Only 10 windows can be open at a time.",
    "The menu is too large.",
    "The menu has no choosable options.",
    "Unable to locate menu labeled:",
    "Corvalis.exe should be called from inside CORVA.BAT",
    "January",
    "February",
    "March",
    "April",
    "May",
    "June",
    "July",
    "August",
    "September",
    "October",
    "November",
    "December",
    "Sunday",
    "Monday",
    "Tuesday",
    "Wednesday",
    "Thursday",
    "Friday",
    "Saturday",
    "day_name, month_name day_number, am_pm",
    "The system's password check is not available.",
};

// Filled during static initialisation, so initialisers in other source files must not count on it.
std::array<std::string, message_count> table = [] {
    std::array<std::string, message_count> t;
    for (int i = 0; i < message_count; ++i) t[size_t(i)] = kBuiltIn[size_t(i)];
    return t;
}();

}  // namespace

// An index past the table gives entry 0. The reference is to the live entry, so a later
// replacement or reset changes what its holder sees.
const std::string& message(Message name) {
    const auto index = size_t(name);
    return table[index < table.size() ? index : 0];
}

// add_command raises its index before calling, so after "#language" sets 9 the first line lands on
// 10, BANNER.
void replace_message(Message name, std::string text) {
    const auto index = size_t(name);
    if (name < Message::BANNER || index >= table.size()) return;
    table[index] = std::move(text);
}

// Month 12 gives 39 + 11 = 50, DECEMBER.
Message month_name(uint8_t month) {
    return Message(uint8_t(Message::JANUARY) + (month >= 1 && month <= 12 ? month - 1 : 0));
}

// The remainder keeps the result within the day names: 6 gives 57, SATURDAY, and 7 wraps to
// SUNDAY.
Message day_name(uint8_t weekday) { return Message(uint8_t(Message::SUNDAY) + weekday % 7); }

void reset_messages() {
    for (int i = 0; i < message_count; ++i) table[size_t(i)] = kBuiltIn[size_t(i)];
}

}  // namespace script
