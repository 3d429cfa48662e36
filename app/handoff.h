// The contract with the calling script `corva`: the name of the hand-off file in the
// variable `t`, the first start told from a return, the hand-off file written with its
// resume record, and the record read back at the next start.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct HandoffState {
    // The environment as NAME=value entries; on Linux the program's own, which `corva`
    // mirrors (it applies the same change to `t` after every run).
    std::vector<std::string> parent_environment;
    bool parent_environment_found = false;
    bool fresh_start = true;
};
extern HandoffState handoff;
void reset_handoff();

// Yes when the entry's name equals the characters between the leading '%' of `name` and
// the next '%', letters in either case.
bool match_variable_name(std::string_view name, std::string_view entry);
// Copies the value of the variable named by `name` (which begins with '%') into `out`, at
// most `room` characters. False when there is no such variable. The first entry whose name
// matches is taken; for t, the one named exactly t comes before a T.
bool get_parent_variable(std::string_view name, std::string& out, size_t room);
// The whole value of `t` (the variable named exactly t, or T where there is none); false
// when there is none or it is empty.
bool get_handoff_name(std::string& out);
// Finds `t`, checks it, gives its file name the extension BAT on a first start; sets
// fresh_start. Fatal error 6 for a missing or malformed `t`, or one that names no usable
// path.
void locate_handoff_name();

// The first display: background, first menu, resume, deletion of the hand-off file.
void start_menus();
// Reads the resume record of the hand-off file back (the first menu open as the top level),
// reopening the recorded menus; stops quietly at anything unreadable. Then deletes the file.
void resume_from_handoff_file();
// Writes the hand-off file from current_command on and ends the program (code 0 or 2).
// When a typed answer stands where it cannot be written safely, it shows the error box
// "Illegal or Missing Value." instead, hands nothing off and returns with the option ended.
void write_handoff_file();

// The bytes of the hand-off file for the current option, and the exit code it ends with
// (0, or 2 when an "#exit" line ended it). write_handoff_file writes them. `refused`: a typed
// answer stood where it cannot be written safely; there are no bytes.
struct HandoffFile {
    std::string bytes;
    int exit_code = 0;
    bool refused = false;
};
HandoffFile compose_handoff_file();

}  // namespace app
