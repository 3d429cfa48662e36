// The script reader: files read line by line into records, in one forward pass. Also the
// lookup of a menu by its label.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "script/records.h"

namespace script {

// One open script file with its own read buffer.
struct ScriptFile;

constexpr char end_mark = char(255);
constexpr size_t line_room = 140;

// Reads and cleans one logical line. At the end of the file `line` holds the end mark as
// its only character and no line is counted.
void read_script_line(ScriptFile& file, std::string& line);
bool at_end(const std::string& line);

void add_menu(std::string_view line);
void add_item(std::string_view line);
void add_command(std::string_view line);

// Reads one file from start to end. A file that need not exist and cannot be opened is
// passed over; one that must exist stops with message 1.
void load_script_file(const std::string& name, bool must_exist);
// Reads the main script and everything it includes.
void load_main_script(const char* name);

// The menu that a '%' line among the commands from `line` on opens, or nullptr (with the
// error box of message 37 when a label names no menu).
Menu* find_menu(const CommandLine* line);

}  // namespace script
