// commands/ runs a chosen option: the runner, the built-in commands, the hand-off writer and
// the audit lines. It uses interaction/, screen/, script/, conditions/, netware/ and platform/.
//
// The option runner: an option's command lines substituted, classified and performed, up
// to the first ordinary command, which hands the rest of the option to the calling script.
// The option being run is the runner's parameter, handed to every command as its context.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "interaction/event.h"
#include "script/records.h"

namespace commands {

enum CommandClass : uint8_t {
    CMD_PLAIN = 0,
    CMD_MENU = 1,
    CMD_DISPLAY = 2,
    CMD_SPACE = 3,
    CMD_FLOPPY = 4,
    CMD_ASK = 5,
    CMD_PASSWORD = 6,
    CMD_LOGOUT = 7,
    CMD_EXIT = 8,
    CMD_REBOOT = 9,
    CMD_IF = 10,
    CMD_IF_USERNAME = 11,
    CMD_IF_MEMBER = 12,
    CMD_IF_EXIST = 13,
    CMD_ELSE = 14,
    CMD_ENDIF = 15,
};

// One run of an option, as every command of it is given it.
struct RunContext {
    script::MenuItem* option = nullptr;      // the menu line, or the record of a key slot
    script::CommandLine* command = nullptr;  // the line being performed; a skip moves it on
    std::string text;                        // text_buffer: that line after substitution
};

CommandClass classify_command(std::string_view text);
// Whether a run-time condition line (CMD_IF to CMD_IF_EXIST) holds for its substituted text.
bool run_time_condition(CommandClass c, std::string_view text);
// Runs the option (nothing: the timer's slot is empty, and the saver runs); returns to the
// main loop, with how its last command that waited ended (IDLE when none did), or ends the
// program. CHOOSE asks for the option to be run again, JUMP for that key slot's.
interaction::Event run_option(script::MenuItem* option);

}  // namespace commands
