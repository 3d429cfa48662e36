// The environment lookups of %name% references, and the entry of `t`.
#include "script/environment.h"

#include "platform/platform.h"

namespace script {

// Looks names up in a list of name=value entries, fetched at the first lookup and reused until a
// reset. A reference starts at its '%' and may have more text after the closing one. The name t
// goes its own way, preferring a lower-case entry; other names take the first match in either
// case.
Environment environment;

void reset_environment() { environment = Environment{}; }

namespace {

void find_environment() {
    if (environment.found) return;
    environment.entries = platform::environment_block();
    environment.found = true;
}

// A reference (the source text from its '%' on) to t, in either case.
bool is_handoff_reference(std::string_view name) {
    return name.size() >= 3 && (name[1] == 't' || name[1] == 'T') && name[2] == '%';
}

}  // namespace

bool match_variable_name(std::string_view name, std::string_view entry) {
    size_t n = 1;  // past the leading '%'
    size_t e = 0;
    for (; e < entry.size() && entry[e] != '='; ++e, ++n) {
        if (n >= name.size()) return false;
        if ((uint8_t(entry[e]) | 0x20) != (uint8_t(name[n]) | 0x20)) return false;
    }
    // For "%Path%" and "PATH=/bin" the loop stops with e at 4 and n at 5, where the closing '%'
    // must stand.
    if (e >= entry.size()) return false;  // an entry without '=' names nothing
    return n < name.size() && name[n] == '%';
}

// The pointer leads into the shared list, so it must not be kept across a reset.
std::string* handoff_entry() {
    find_environment();
    std::string* upper = nullptr;
    for (std::string& entry : environment.entries) {
        if (entry.starts_with("t=")) return &entry;
        if (!upper && entry.starts_with("T=")) upper = &entry;
    }
    return upper;
}

bool get_parent_variable(std::string_view name, std::string& out, size_t room) {
    find_environment();
    if (is_handoff_reference(name)) {
        const std::string* entry = handoff_entry();
        if (!entry) {
            out.clear();
            return false;
        }
        // Skips "t="; a value longer than room is cut and still counts as found.
        out.assign(*entry, 2, room);
        return true;
    }
    for (const std::string& entry : environment.entries) {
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

}  // namespace script
