// Password hashes as crypt(3) writes them ($y$… yescrypt, $6$… SHA-512, $2b$… bcrypt and
// every other method the system's libxcrypt knows), checked and made with libxcrypt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A text of the form $ID$…, ID being lower-case letters, digits or any of . / - , =: read
// as a hash, never as a password.
bool is_password_hash(std::string_view text);

enum class HashCheck { MATCH, NO_MATCH, UNREADABLE };
// Hashes `typed` with the method and salt of `hash` and compares the whole result. A hash
// that libxcrypt cannot read, or that no text could ever give, is UNREADABLE.
HashCheck check_password_hash(std::string_view typed, std::string_view hash);
// Whether any typed text could match the hash.
bool readable_password_hash(std::string_view hash);
// A yescrypt hash of the password with a fresh random salt; "" when none can be made.
std::string make_password_hash(std::string_view password);

// A password from standard input: from a terminal without echo, after `prompt` on standard
// error; otherwise its first line. Nothing when there is none (end of input at once, or a
// read that failed).
std::optional<std::string> read_password(std::string_view prompt);

// Overwrites every byte the string holds or held within its capacity, then empties it.
void wipe(std::string& secret);

}  // namespace platform
