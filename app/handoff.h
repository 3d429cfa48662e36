// The contract with the calling script `corva` at a start: the name of the hand-off file in
// the variable `t` (script/environment.h), the first start told from a return, and at a return
// the resume record read back from the hand-off file (commands/handoff.h writes it).
#pragma once

namespace app {

struct HandoffState {
    bool fresh_start = true;
};
extern HandoffState handoff;
void reset_handoff();

// Finds `t`, checks it, gives its file name the extension BAT on a first start; sets
// fresh_start. Fatal error IMPROPER_T for a missing or malformed `t`, or one that names no
// usable path.
void locate_handoff_name();

// The first display: background, first menu, resume, deletion of the hand-off file.
void start_menus();
// Reads the resume record of the hand-off file back (the first menu open as the top level),
// reopening the recorded menus; stops quietly at anything unreadable. Then deletes the file.
void resume_from_handoff_file();

}  // namespace app
