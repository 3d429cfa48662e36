// The audit lines: composed from the run's record, escaped, and written to the system log
// through the platform, which opens the log only when the first line comes.
#include "commands/audit.h"

#include "platform/platform.h"
#include "platform/text.h"

namespace commands {

// Builds one key=value line from the shared run record and hands it to the platform's log writer.
// A run's start replaces the record, later calls note the password method, an accepted password
// and a logout, and the run's end composes the line from whatever was noted. The start must
// therefore come first, since it clears those notes and the mark that a line was written.
AuditState audit;
void reset_audit() { audit = AuditState{}; }

namespace {

constexpr char hex[] = "0123456789abcdef";

void escape_byte(std::string& out, uint8_t b) {
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
}

// The key slot as the script names it: the timer, a function key, or a '#key' definition.
std::string key_name(int slot) {
    // Slots 1 to 10 give F1 to F10; a higher slot indexes the key table, and an empty entry there
    // falls back to the bare slot number.
    if (slot == 0) return "timer";
    if (slot <= 10) return "F" + std::to_string(slot);
    const script::MenuItem* k = script::records.key_table[size_t(slot)];
    if (!k) return std::to_string(slot);
    return std::to_string(k->number) + "," + std::to_string(k->text_length);
}

const char* action_name(Action a) {
    switch (a) {
    case Action::HANDOFF: return "handoff";
    case Action::EXIT: return "exit";
    case Action::REBOOT: return "reboot";
    case Action::MENU: return "menu";
    case Action::LOGOUT: return "logout";
    case Action::BUILTIN: return "builtin";
    case Action::CANCELLED: return "cancelled";
    case Action::PASSWORD_REFUSED: return "password-refused";
    }
    return "unknown";
}

// Only the value is escaped, so `key` must be a plain word.
void pair(std::string& line, std::string_view key, std::string_view value) {
    if (!line.empty()) line += ' ';
    line += key;
    line += '=';
    line += audit_value(value);
}

std::string_view text_of(const script::Text& t) { return std::string_view(t); }

void write(Action action) {
    platform::host().write_log(
        action == Action::PASSWORD_REFUSED ? platform::LogLine::REFUSAL : platform::LogLine::ACTION,
        audit_line(action));
}

}  // namespace

std::string audit_value(std::string_view value) {
    std::string out;
    // An empty value is quoted too, so it shows as "" and not as nothing after the '='.
    bool plain = !value.empty();
    for (size_t i = 0; i < value.size();) {
        const auto b = uint8_t(value[i]);
        if (b >= 0x80) {
            const size_t n = platform::utf8_sequence_length(value, i);
            // U+0080 to U+009F, C2 80 to C2 9F, are controls too.
            const bool c1 = n == 2 && b == 0xC2 && uint8_t(value[i + 1]) < 0xA0;
            if (n == 0 || c1) {
                // A malformed sequence gives up one byte at a time, so a valid character right
                // after it is still recognised. A C1 control loses both bytes: C2 85 becomes
                // \xc2\x85.
                const size_t count = n == 0 ? 1 : n;
                for (size_t k = 0; k < count; ++k) escape_byte(out, uint8_t(value[i + k]));
                i += count;
                plain = false;
                continue;
            }
            out.append(value.substr(i, n));
            i += n;
            continue;
        }
        if (b < 0x20 || b == 0x7F || b == '"' || b == '\\') {
            escape_byte(out, b);
            plain = false;
        } else {
            // A blank or '=' stays readable but forces quotes, since either would otherwise look
            // like the edge of a pair.
            if (b == ' ' || b == '=') plain = false;
            out += char(b);
        }
        ++i;
    }
    return plain ? out : "\"" + out + "\"";
}

std::string audit_line(Action action) {
    std::string line;
    pair(line, "user", platform::account_name());
    pair(line, "tty", platform::host().terminal_name());
    pair(line, "script", audit.script);
    pair(line, "menu", audit.menu ? text_of(audit.menu->title) : std::string_view());
    pair(line, "option", audit.option ? text_of(audit.option->text) : std::string_view());
    if (audit.slot >= 0) pair(line, "key", key_name(audit.slot));
    pair(line, "action", action_name(action));
    const bool pam = audit.password_method == PasswordMethod::PAM;
    // Returns before the accepted and logout pairs, so a refusal line carries neither.
    if (action == Action::PASSWORD_REFUSED) {
        if (pam) pair(line, "method", "pam");
        return line;
    }
    if (audit.password_accepted) {
        pair(line, "password", "accepted");
        if (pam) pair(line, "method", "pam");
    }
    if (audit.logged_out && action != Action::LOGOUT) pair(line, "logout", "yes");
    return line;
}

void audit_run_started(const script::Menu* menu, const script::MenuItem* option, int slot) {
    // The script name belongs to the whole program run, so it is carried across the reset. Only
    // the view is copied; the characters must outlive the record.
    const std::string_view script = audit.script;
    audit = AuditState{};
    audit.script = script;
    audit.menu = menu;
    audit.option = option;
    audit.slot = slot;
}

void audit_password_method(PasswordMethod method) { audit.password_method = method; }
void audit_password_accepted() { audit.password_accepted = true; }
void audit_logged_out() { audit.logged_out = true; }

void audit_run_ended(Action action) {
    // The first ending wins: once a refusal is written, a later CANCELLED for the same run adds no
    // line.
    if (audit.written) return;
    write(action);
    // A refused password ends the run: its line is the run's.
    audit.written = true;
}

void audit_exit_confirmed(const script::Menu* first_menu) {
    // A fresh record with no option and slot -1 gives option="" and no key pair, and clears the
    // written mark left by an earlier run.
    audit_run_started(first_menu, nullptr, -1);
    audit_run_ended(Action::EXIT);
}

}  // namespace commands
