// corvalis --check: a script loaded exactly as a start would load it for the user who runs
// the check (includes, load-time conditions, the environment), without a terminal; then
// examined for what a start would show only later, or never.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

struct CheckRequest {
    std::string script;
    std::string_view display_word;  // "mono", "color" or empty
    bool strict = false;            // warnings fail the check too
    std::string user;               // the conditions answered for this account; empty: the caller
};

// Errors as "FILE:LINE: MESSAGE" and warnings as "FILE:LINE: warning: TEXT" on standard
// error. Exit code 0 when the script loads (1 with --strict when it drew a warning); 1 after
// an error, which ends the check at once (fatal_error).
int run_check(const CheckRequest& request);

// The check itself, on the host and video already set up: loads the script with the
// watcher, stops through fatal_error on an error, and gives the warnings, one line each,
// in script order.
std::vector<std::string> examine_script(const std::string& script);

}  // namespace app
