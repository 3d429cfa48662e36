// The environment that %name% references see, and the variable `t` in it that names the
// hand-off file. On Linux it is the program's own, which `corva` mirrors: a program cannot
// change its parent's environment, so the program changes `t` in its own, and `corva` applies
// the same rule to its copy after every run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace script {

struct Environment {
    // NAME=value entries, read from the process the first time they are needed.
    std::vector<std::string> entries;
    bool found = false;
};
extern Environment environment;
void reset_environment();

// Yes when the entry's name equals the characters between the leading '%' of `name` and
// the next '%', letters in either case.
bool match_variable_name(std::string_view name, std::string_view entry);
// Copies the value of the variable named by `name` (which begins with '%') into `out`, at
// most `room` characters. False when there is no such variable. The first entry whose name
// matches is taken; for t, the one named exactly t comes before a T.
bool get_parent_variable(std::string_view name, std::string& out, size_t room);
// The entry "t=…" of `t`: the variable named exactly t, or T where there is no t (Linux names
// differ by case, and a T of the user's own must not be taken for the hand-off name); null
// when there is neither.
std::string* handoff_entry();
// The whole value of `t`; false when there is none or it is empty.
bool get_handoff_name(std::string& out);

}  // namespace script
