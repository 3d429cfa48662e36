// The option runner: an option's command lines substituted, classified and performed, up
// to the first ordinary command, which hands the rest of the option to the calling script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

struct RunnerState {
    std::string text_buffer;  // the current command line after substitution
};
extern RunnerState runner;

CommandClass classify_command(std::string_view text);
// Whether a run-time condition line (CMD_IF to CMD_IF_EXIST) holds for its substituted text.
bool run_time_condition(CommandClass c, std::string_view text);
// Runs script::loader.current_item; returns to the main loop or ends the program.
void run_option();

}  // namespace commands
