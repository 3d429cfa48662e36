// The variable `t`: found, checked, and on a first start its file name given the extension
// BAT, in the environment `corva` mirrors.
#include <climits>
#include <string>

#include "app/fatal.h"
#include "app/handoff.h"
#include "platform/platform.h"
#include "script/environment.h"

namespace app {

using script::Message;

HandoffState handoff;

void reset_handoff() { handoff = HandoffState{}; }

namespace {

// A name the system can open: shorter than PATH_MAX, no part longer than NAME_MAX.
bool usable_path(std::string_view path) {
    if (path.size() >= PATH_MAX) return false;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end - start > NAME_MAX) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

void locate_handoff_name() {
    std::string* entry = script::handoff_entry();
    if (!entry) fatal_error(Message::IMPROPER_T);
    // The whole value is the name: a name cut short would be another file.
    const std::string_view value = std::string_view(*entry).substr(2);
    if (value.size() < 4 || value[value.size() - 4] != '.' || !usable_path(value))
        fatal_error(Message::IMPROPER_T);
    if (value.back() == 'T') {
        handoff.fresh_start = false;
        return;
    }
    handoff.fresh_start = true;
    entry->replace(entry->size() - 3, 3, "BAT");
    platform::set_environment(entry->substr(0, 1), entry->substr(2));
}

}  // namespace app
