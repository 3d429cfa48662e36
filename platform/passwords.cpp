// Password hashes through libxcrypt's reentrant calls. The work area, which holds the
// password while it is hashed, is wiped after every use.
#include "platform/passwords.h"

#include <crypt.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <memory>

namespace platform {

namespace {

// The text that crypt_rn returns lies inside data, so a WorkArea must outlive every use of the
// result made with it. The area starts zeroed because libxcrypt needs that before the first call.
struct WorkArea {
    crypt_data data;
    WorkArea() { std::memset(&data, 0, sizeof data); }
    ~WorkArea() {
        // Volatile, since the compiler could otherwise drop writes to an object that is about to
        // end.
        volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(&data);
        for (size_t i = 0; i < sizeof data; ++i) bytes[i] = 0;
    }
};

bool id_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '/' || c == '-' ||
           c == ',' || c == '=';
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes agree.
    for (size_t i = 0; i < a.size(); ++i) differ |= uint8_t(a[i] ^ b[i]);
    return differ == 0;
}

// The hash of `phrase` made with the method and salt of `setting`, or nothing.
const char* hash_with(WorkArea& area, std::string_view phrase, std::string_view setting) {
    // crypt_rn takes C strings: a phrase of ab, NUL, cd would be hashed as ab alone.
    if (phrase.find('\0') != phrase.npos || setting.find('\0') != setting.npos) return nullptr;
    std::string p(phrase), s(setting);
    const char* result = ::crypt_rn(p.c_str(), s.c_str(), &area.data, int(sizeof area.data));
    wipe(p);
    return result;
}

// A result of `hash`'s own method and salt that has its length: a typed text can give it.
bool same_shape(const char* result, std::string_view hash) {
    if (!result || std::strlen(result) != hash.size()) return false;
    // For $6$salt$hash the part compared is $6$salt; what follows the last $ is left to the
    // caller's comparison.
    const size_t salt_end = hash.rfind('$');
    return std::string_view(result).substr(0, salt_end) == hash.substr(0, salt_end);
}

// The terminal's modes while echo is off, given back by a signal that ends the read.
struct termios saved_modes;
// Set only once saved_modes is filled, as restore_and_end may run at any moment and relies on it.
volatile sig_atomic_t modes_taken = 0;

// The default action is put back before the signal is raised again, so that it takes its usual
// effect instead of coming back here.
void restore_and_end(int signal_number) {
    if (modes_taken) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

std::optional<std::string> read_password(std::string_view prompt) {
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    if (terminal) {
        if (::tcgetattr(STDIN_FILENO, &saved_modes) != 0) return std::nullopt;
        for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) ::signal(s, restore_and_end);
        struct termios quiet = saved_modes;
        quiet.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
        // Set before the change, so that a signal arriving between the two lines still restores
        // the echo; restoring unchanged modes does no harm.
        modes_taken = 1;
        if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) modes_taken = 0;
        [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, prompt.data(), prompt.size());
    }
    std::string line;
    bool got = false;
    for (;;) {
        char c;
        // One byte at a time, so that nothing after the newline is taken from standard input.
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Tells an empty line, which gives an empty password, from end of input at once, which
        // gives nothing.
        got = true;
        if (c == '\n') break;
        // A longer line is still read to its end, but only its first 4096 bytes are kept.
        if (line.size() < 4096) line += c;
    }
    if (terminal) {
        // The modes go back before the flag is cleared and the handlers are removed, so a signal
        // in between still finds the echo restored.
        if (modes_taken) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
        modes_taken = 0;
        for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) ::signal(s, SIG_DFL);
        [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, "\n", 1);
    }
    // A line ending in CR LF gives the same password as one ending in LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!got) {
        wipe(line);
        return std::nullopt;
    }
    return line;
}

bool is_password_hash(std::string_view text) {
    if (text.size() < 3 || text[0] != '$') return false;
    size_t i = 1;
    while (i < text.size() && id_character(text[i])) ++i;
    // The ID must not be empty and needs its closing $: $6$ab passes, while $$ab and $6 do not.
    return i > 1 && i < text.size() && text[i] == '$';
}

HashCheck check_password_hash(std::string_view typed, std::string_view hash) {
    const int method = ::crypt_checksalt(std::string(hash).c_str());
    if (method == CRYPT_SALT_INVALID || method == CRYPT_SALT_METHOD_DISABLED)
        return HashCheck::UNREADABLE;
    WorkArea area;
    const char* result = hash_with(area, typed, hash);
    // Tested before the comparison, so a hash cut short counts as UNREADABLE and not as a wrong
    // password.
    if (!same_shape(result, hash)) return HashCheck::UNREADABLE;
    return equal_in_constant_time(result, hash) ? HashCheck::MATCH : HashCheck::NO_MATCH;
}

// Costs one full hash computation, as slow as checking a password.
bool readable_password_hash(std::string_view hash) {
    return check_password_hash("", hash) != HashCheck::UNREADABLE;
}

std::string make_password_hash(std::string_view password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // The method's default cost; the salt from the system's random source.
    if (!::crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, int(sizeof setting))) return {};
    WorkArea area;
    const char* result = hash_with(area, password, setting);
    if (!result || result[0] != '$') return {};
    // The result is copied into the returned string before area is wiped.
    return result;
}

void wipe(std::string& secret) {
    // Growing to the capacity does not reallocate, so the loop also reaches bytes left behind by a
    // longer earlier value.
    secret.resize(secret.capacity(), '\0');
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
    secret.clear();
}

}  // namespace platform
