// (Being built.)
#include "commands/prompts.h"

namespace commands {

void ask_command(std::string_view) {}
void password_command(std::string_view) {}
void prompt_for_text(std::string_view, std::string&, bool) {}
void prompt_for_choice(std::string_view, std::string&) {}

}  // namespace commands
