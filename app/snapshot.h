// corvalis --snapshot: the script loaded as a start would load it, the first display and the
// real main loop run on the headless host with the keys given, and the screen at the end
// written as a picture (platform/picture.h). No terminal, no `t`: an ending (a hand-off, an
// exit, a restart) stops the run at the screen before it, and nothing is written or run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/picture.h"
#include "platform/platform.h"

namespace app {

struct SnapshotRequest {
    std::string script;
    std::string display_word;  // "mono", "color" or empty
    uint8_t columns = 80;
    uint8_t rows = 25;
    std::vector<platform::Key> keys;
    std::optional<platform::LocalTime> time;  // nothing: the time now
    std::string user;                         // empty: the user running the program
    platform::PictureFormat format = platform::PictureFormat::svg;
    std::string output;  // empty: standard output
};

// The command line after "--snapshot" read into a request; nothing, with the reason as one
// line in `why`, when it cannot be used.
std::optional<SnapshotRequest> read_snapshot_command(int argc, char** argv, std::string& why);

// The keys of a --keys text: names separated by blanks (Enter, Down, F10, Alt-X; their list
// is key_names_help), a single character typed as itself, and text in double quotes typed
// character by character ("\"" and "\\" inside it for a quote and a backslash). Nothing,
// with the reason, for a name that is none of these.
std::optional<std::vector<platform::Key>> read_key_names(std::string_view text, std::string& why);
// The names read_key_names knows, as --help lists them.
extern const std::string_view key_names_help;

// A --time of the form 2027-01-03T09:30 as the clock shows it; nothing for another text or a
// date that does not exist.
std::optional<platform::LocalTime> read_clock_time(std::string_view text);

// How a snapshot ended.
enum class SnapshotEnding : uint8_t {
    KEYS_USED,    // the program waits for the next key
    HANDOFF,      // an option would hand its commands off here
    EXIT,         // the menu would end here (Exit Menu?, #exit)
    REBOOT,       // #reboot would end the menu here
    BAD_REQUEST,  // the request cannot be used (an unknown user, a size too small)
    FAILED,       // the script has an error: its report
};

struct Snapshot {
    SnapshotEnding ending = SnapshotEnding::KEYS_USED;
    platform::Grid grid;
    platform::CursorState cursor;
    std::string message;  // for standard error: what happened, or why there is no picture
};

// The snapshot itself, on the host given (its keys, size and clock set from the request).
// Every record must be as a fresh process has them.
Snapshot take_snapshot(const SnapshotRequest& request, platform::Headless& host);

// The whole mode: the snapshot taken on the snapshot host and its picture written, whole, to
// standard output or the output file. The exit code: 0 with a picture, 1 when the script has
// an error or the picture cannot be written, 2 for a request that cannot be used.
int run_snapshot(const SnapshotRequest& request);

}  // namespace app
