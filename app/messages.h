// The message table: every built-in text the user can see, by index 0 to 58. Entries 10 to
// 58 can be replaced by the script's language lines; users fetch an entry at the moment they
// need it, so a replacement applies to everything shown afterwards.
#pragma once

#include <string>

namespace app {

constexpr int message_count = 59;

const std::string& message(int index);
// Replaces an entry (10 to 58 only; others are left alone).
void replace_message(int index, std::string text);
// Every entry back to its built-in text.
void reset_messages();

}  // namespace app
