// The message table: every built-in text the user can see, by its name. Entries from BANNER
// on can be replaced by the script's language lines, which count them by number; users fetch
// an entry at the moment they need it, so a replacement applies to everything shown
// afterwards. A low module: every folder above the platform shows its texts.
#pragma once

#include <cstdint>
#include <string>

namespace script {

enum class Message : uint8_t {
    // The fatal errors and the labels of the fatal report: never replaced.
    MEMORY_ERROR = 0,
    CANNOT_OPEN_FILE = 1,
    SYNTAX_ERROR = 2,
    ILLEGAL_VALUE = 3,
    UNEXPECTED_STRUCTURE = 4,
    CANNOT_DISPLAY_SCRIPT = 5,
    IMPROPER_T = 6,
    BAD_PARAMETER = 7,
    FILE_LABEL = 8,
    LINE_LABEL = 9,
    // The first a language line replaces: the product banner.
    BANNER = 10,
    EXIT_MENU = 11,
    NO = 12,
    YES = 13,
    ENTER_PASSWORD = 14,
    PASSWORD_REFUSED = 15,
    ACTION_ABORTED = 16,
    INVALID_DRIVE = 17,
    CANNOT_SEARCH_DRIVE = 18,
    SPACE_REQUIRED = 19,  // a format with the amount
    SPACE_ON_DRIVE = 20,  // a format with the drive letter
    DISKETTE_REQUIRED = 21,
    INSERT_DISKETTE = 22,
    PRESS_WHEN_READY = 23,
    OR_ESCAPE = 24,
    LOOKING_FOR_DISKETTE = 25,
    PLEASE_WAIT = 26,
    NO_DISKETTE_FOUND = 27,
    DISKETTE_ABORTED = 28,
    CANNOT_DISPLAY_BOX = 29,
    BOX_TOO_LARGE = 30,
    ERROR_HEADING = 31,
    PRESS_ANY_KEY = 32,
    CANNOT_DISPLAY_MENU = 33,
    TOO_MANY_WINDOWS = 34,
    MENU_TOO_LARGE = 35,
    NO_CHOOSABLE_OPTIONS = 36,
    MENU_NOT_FOUND = 37,
    CALL_FROM_CORVA = 38,
    JANUARY = 39,  // the month names, in order, to DECEMBER
    DECEMBER = 50,
    SUNDAY = 51,  // the day names, in order, to SATURDAY
    SATURDAY = 57,
    CLOCK_FORMAT = 58,
    PASSWORD_CHECK_UNAVAILABLE = 59,  // the system's password check (PAM) cannot be loaded
};
constexpr int message_count = 60;

const std::string& message(Message name);
// Replaces an entry (BANNER on only; the others are left alone).
void replace_message(Message name, std::string text);
// Every entry back to its built-in text.
void reset_messages();

// The name of month 1-12 (any other number: January) and of weekday 0 (Sunday) to 6.
Message month_name(uint8_t month);
Message day_name(uint8_t weekday);

}  // namespace script
