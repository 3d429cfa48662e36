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
// The input box; with echo 56 characters shown, without 36 shown as 'X'. Writes `answer`
// only when the box could be opened.
void prompt_for_text(std::string_view fields, std::string& answer, bool echo);
// The choice list from the quoted lines after the "#ask"; on CHOOSE the picked value.
void prompt_for_choice(std::string_view fields, std::string& answer);

}  // namespace commands
