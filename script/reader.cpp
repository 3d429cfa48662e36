// (Being built.)
#include "script/reader.h"

namespace script {

struct ScriptFile { int unused = 0; };
void read_script_line(ScriptFile&, std::string& line) { line.assign(1, end_mark); }
bool at_end(const std::string& line) { return !line.empty() && line[0] == end_mark; }
void add_menu(std::string_view) {}
void add_item(std::string_view) {}
void add_command(std::string_view) {}
void load_script_file(const std::string&, bool) {}
void load_main_script(const char*) {}
Menu* find_menu(const CommandLine*) { return nullptr; }

}  // namespace script
