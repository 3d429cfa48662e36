// The user's own password, checked by the system's PAM stack (host accounts, SSSD,
// Kerberos, LDAP: whatever the site's service file names). libpam is loaded by the first
// check, so a start pays nothing for it. What the modules ask or say is answered by the
// program's own boxes through a conversation the caller gives; nothing PAM says reaches the
// terminal otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The service of a "#password $pam$" line.
inline constexpr std::string_view DEFAULT_PAM_SERVICE = "corvalis";
// Where the system keeps its service files.
inline constexpr std::string_view PAM_SERVICE_DIRECTORY = "/etc/pam.d";

// A service name the program hands to PAM: letters, digits, '.', '_' and '-', not beginning
// with '.', at most 64 characters. PAM reads a file of that name, so it is never a path.
bool usable_pam_service(std::string_view service);

// How the modules' questions and messages are answered.
struct PamConversation {
    // A question, with its prompt and whether the answer may be shown; the answer goes into
    // `answer`. False when the user left the box: the check then ends, refusing nothing.
    std::function<bool(std::string_view prompt, bool echo, std::string& answer)> ask;
    // A message of a module (an error when `error`); false when the user left.
    std::function<bool(std::string_view text, bool error)> tell;
};

enum class PamOutcome : uint8_t {
    ACCEPTED,     // the password (and whatever else the stack asked) was right, the account valid
    REFUSED,      // wrong, or the account is expired, locked or otherwise refused
    LEFT,         // the user left a box of the conversation
    UNAVAILABLE,  // libpam could not be loaded
};
struct PamCheck {
    PamOutcome outcome = PamOutcome::REFUSED;
    // How long the modules asked to wait after a refusal (their fail delay).
    uint32_t delay_ms = 0;
};

// Authenticates `user` with `service` and checks the account. Answers given through the
// conversation are handed to PAM and wiped at once; standard error points nowhere while PAM
// runs.
PamCheck check_account_password(std::string_view service, std::string_view user,
                                std::string_view tty, const PamConversation& conversation);

// The dynamic loader's name of libpam ("" in a build without it).
const char* pam_library_name();

}  // namespace platform
