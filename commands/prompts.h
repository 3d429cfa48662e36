// "#ask" and "#password": an input box or a choice list on top of the open menus.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/runner.h"
#include "interaction/event.h"

namespace commands {

// The token '%' NAME '%' an "#ask" or "#floppy" line keeps its answer under: NAME is the word
// after the keyword, up to a blank or a ','.
std::string answer_token(std::string_view text);

// "#ask": the answer kept in the answer table, however the prompt ended; how it ended.
interaction::Outcome ask_command(const RunContext& run);
// "#password": CHOOSE when the right password was typed; else how the option ends (ESCAPE,
// or a hot key's JUMP).
interaction::Outcome password_command(std::string_view text);
// The PAM service a "#password" line names: "$pam$" alone the program's own, "$pam$NAME"
// another; nothing for a password or a hash. The name is as written (trailing blanks
// dropped), usable or not.
std::optional<std::string_view> pam_service_of(std::string_view expected);
// The hash a "#password" line holds (its text without trailing blanks, when it has the
// form of one), or "" for a plain password.
std::string_view password_hash_of(std::string_view expected);
// Whether the typed text opens the password written in the script: a plain one compared
// ignoring the case of a-z, a hash by libxcrypt.
bool password_matches(std::string_view expected, std::string_view typed);

}  // namespace commands
