// "#ask" and "#password": an input box or a choice list on top of the open menus.
#pragma once

#include <string>
#include <string_view>

namespace commands {

// The token '%' NAME '%' an "#ask" or "#floppy" line keeps its answer under: NAME is the word
// after the keyword, up to a blank or a ','.
std::string answer_token(std::string_view text);

void ask_command(std::string_view text);
void password_command(std::string_view text);
// The hash a "#password" line holds (its text without trailing blanks, when it has the
// form of one), or "" for a plain password.
std::string_view password_hash_of(std::string_view expected);
// Whether the typed text opens the password written in the script: a plain one compared
// ignoring the case of a-z, a hash by libxcrypt.
bool password_matches(std::string_view expected, std::string_view typed);
// The input box; with echo 56 characters shown, without 36 shown as 'X'. Writes `answer`
// only when the box could be opened.
void prompt_for_text(std::string_view fields, std::string& answer, bool echo);
// The choice list from the quoted lines after the "#ask"; on CHOOSE the picked value.
void prompt_for_choice(std::string_view fields, std::string& answer);

}  // namespace commands
