// The variable `t` and the environment lookups of %name% references.
//
// A Linux program cannot change its parent's environment: the program changes `t` in its
// own, and `corva` applies the same rule to its copy after every run, so the two agree.
#include <climits>
#include <string>

#include "app/fatal.h"
#include "app/handoff.h"
#include "platform/platform.h"

namespace app {

using script::Message;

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

namespace {

// The entry of `t`: the variable named exactly t, or T where there is no t. Linux names
// differ by case, and a T of the user's own must not be taken for the hand-off name.
std::string* handoff_entry() {
    find_parent_environment();
    std::string* upper = nullptr;
    for (std::string& entry : handoff.parent_environment) {
        if (entry.starts_with("t=")) return &entry;
        if (!upper && entry.starts_with("T=")) upper = &entry;
    }
    return upper;
}

// A reference (the source text from its '%' on) to t, in either case.
bool is_handoff_reference(std::string_view name) {
    return name.size() >= 3 && (name[1] == 't' || name[1] == 'T') && name[2] == '%';
}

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

bool get_parent_variable(std::string_view name, std::string& out, size_t room) {
    find_parent_environment();
    if (is_handoff_reference(name)) {
        const std::string* entry = handoff_entry();
        if (!entry) {
            out.clear();
            return false;
        }
        out.assign(*entry, 2, room);
        return true;
    }
    for (const std::string& entry : handoff.parent_environment) {
        if (!match_variable_name(name, entry)) continue;
        const size_t eq = entry.find('=');
        out.assign(entry, eq + 1, room);
        return true;
    }
    out.clear();
    return false;
}

bool get_handoff_name(std::string& out) {
    return get_parent_variable("%t%", out, std::string::npos) && !out.empty();
}

void locate_handoff_name() {
    std::string* entry = handoff_entry();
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
