// The variable `t` and the environment lookups of %name% references.
//
// A Linux program cannot change its parent's environment: the program changes `t` in its
// own, and `corva` applies the same rule to its copy after every run, so the two agree.
#include <string>

#include "app/fatal.h"
#include "app/handoff.h"
#include "platform/platform.h"

namespace app {

HandoffState handoff;

void reset_handoff() { handoff = HandoffState{}; }

namespace {

void find_parent_environment() {
    if (handoff.parent_environment_found) return;
    handoff.parent_environment = platform::environment_block();
    handoff.parent_environment_found = true;
}

}  // namespace

bool match_variable_name(std::string_view name, std::string_view entry) {
    size_t n = 1;  // past the leading '%'
    size_t e = 0;
    for (; e < entry.size() && entry[e] != '='; ++e, ++n) {
        if (n >= name.size()) return false;
        if ((uint8_t(entry[e]) | 0x20) != (uint8_t(name[n]) | 0x20)) return false;
    }
    if (e >= entry.size()) return false;  // an entry without '=' names nothing
    return n < name.size() && name[n] == '%';
}

bool get_parent_variable(std::string_view name, std::string& out, size_t room) {
    find_parent_environment();
    for (const std::string& entry : handoff.parent_environment) {
        if (!match_variable_name(name, entry)) continue;
        const size_t eq = entry.find('=');
        out.assign(entry, eq + 1, room);
        return true;
    }
    out.clear();
    return false;
}

void locate_handoff_name() {
    find_parent_environment();
    for (std::string& entry : handoff.parent_environment) {
        if (!match_variable_name("%t%", entry)) continue;
        const size_t eq = entry.find('=');
        const size_t length = entry.size() - eq - 1;
        if (length < 4 || entry[entry.size() - 4] != '.') fatal_error(6);
        if (entry.back() == 'T') {
            handoff.fresh_start = false;
            return;
        }
        handoff.fresh_start = true;
        entry.replace(entry.size() - 3, 3, "BAT");
        platform::set_environment(entry.substr(0, eq), entry.substr(eq + 1));
        return;
    }
    fatal_error(6);
}

}  // namespace app
