// "#ask" and "#password": a one-line input box or a choice list shown on top of the open
// menus, and the answer kept in the answer table for the rest of the option. Typed text is
// kept as the bytes the terminal sent (UTF-8 in a UTF-8 locale); the limits count characters
// as the box shows them (a combining mark goes with the character before it), the input line
// shows the end of the answer that fits, and Backspace removes a character whole. A typed
// password is shown only as 'X's and wiped from memory once it has been compared.
#include "commands/prompts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/audit.h"
#include "interaction/boxes.h"
#include "interaction/events.h"
#include "platform/pam.h"
#include "platform/passwords.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;
namespace {

constexpr size_t prompt_room = 58;    // cells of a prompt shown as the box title
constexpr uint8_t answer_limit = 56;  // characters of an answer typed with echo
constexpr uint8_t password_limit = 36;
// How long the box of a refused password stays, dropping keys, before it can be dismissed:
// guessing at a public terminal is slow.
constexpr uint32_t refusal_hold_ms = 2000;

struct BoxPlace {
    uint8_t column;
    uint8_t row;
    uint8_t palette;
    bool row_below_middle = false;  // the input box's default row, which follows the screen
};

using interaction::Event;
using interaction::Outcome;


// The text of a field: up to the next ',' or the end.
std::string_view field_text(std::string_view fields) {
    return fields.substr(0, fields.find(','));
}

// COLUMN, ROW and PALETTE after the prompt, each in its own ','-separated field.
BoxPlace place_from_fields(std::string_view fields, BoxPlace defaults) {
    const size_t column_at = script::next_field(fields, 0);
    const size_t row_at = script::next_field(fields, column_at);
    const size_t palette_at = script::next_field(fields, row_at);
    return BoxPlace{script::parse_number(fields, column_at, defaults.column),
                    script::parse_number(fields, row_at, defaults.row),
                    script::parse_palette_number(fields, palette_at, defaults.palette),
                    defaults.row_below_middle && !script::field_number(fields, row_at)};
}

BoxPlace input_box_defaults() {
    return BoxPlace{255, uint8_t(screen::video.last_row / 2 + 4), screen::top_palette(), true};
}


}  // namespace

namespace {

// Of the form "$pam$…": the user's own password, checked by PAM. Like every "$id$…" text it
// was never a password that a box could open (an unreadable hash), so no script that works
// can mean a password by it.
constexpr std::string_view pam_prefix = "$pam$";

std::string_view without_trailing_blanks(std::string_view text) {
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(0, end == text.npos ? 0 : end + 1);
}

}  // namespace

std::optional<std::string_view> pam_service_of(std::string_view expected) {
    const std::string_view trimmed = without_trailing_blanks(expected);
    if (!trimmed.starts_with(pam_prefix)) return std::nullopt;
    const std::string_view named = trimmed.substr(pam_prefix.size());
    return named.empty() ? platform::DEFAULT_PAM_SERVICE : named;
}

std::string_view password_hash_of(std::string_view expected) {
    const std::string_view trimmed = without_trailing_blanks(expected);
    if (pam_service_of(trimmed)) return {};
    return platform::is_password_hash(trimmed) ? trimmed : std::string_view();
}

bool password_matches(std::string_view expected, std::string_view typed) {
    const std::string_view hash = password_hash_of(expected);
    // A hash is compared as libxcrypt computes it, letter case and all; a hash it cannot read
    // refuses every text.
    if (!hash.empty())
        return platform::check_password_hash(typed, hash) == platform::HashCheck::MATCH;
    return platform::same_ascii_letters(expected, typed);
}

namespace {

// The bytes of the last character encoded in a UTF-8 text (what the input line shows).
size_t last_code_point_bytes(std::string_view text) {
    size_t n = text.empty() ? 0 : 1;
    while (n < text.size() && n < 4 && (uint8_t(text[text.size() - n]) & 0xC0) == 0x80) ++n;
    return n;
}

// How a prompt ended: the event that ended its typing (CHOOSE, ESCAPE or JUMP); or, when its
// box could not open, what dismissed the error box saying why.
struct PromptEnd {
    bool opened = false;
    Outcome event;
};

// The input box and its typing loop. `answer` holds what was typed when the input ended; it
// is left untouched when the box could not be opened.
PromptEnd text_prompt(std::string_view prompt, BoxPlace place, std::string& answer, bool echo) {
    const uint8_t limit = echo ? answer_limit : password_limit;
    // One line, wide enough for a full answer, that counts as choosable so that the box opens.
    screen::TransientWindow box;
    box.set_title(prompt.substr(0, platform::prefix_in_cells(prompt, prompt_room)));
    box.place(place.column, place.row, place.palette);
    box.add_line(" ", true).text_length = limit;

    const interaction::Opening opened = interaction::open_menu(box, false);
    if (!opened.opened) return PromptEnd{false, opened.dismissed};
    screen::draw_menu_window(nullptr);
    screen::move_highlight(screen::top_level()->item);

    // The level keeps what the box shows, so that a rebuilt screen shows it again; where the
    // typing goes is read from the box's place after every wait, which a new terminal size
    // may have moved.
    screen::WindowLevel& level = *screen::top_level();
    level.content.input_box = true;
    level.content.row_below_middle = place.row_below_middle;
    const bool utf8 = platform::host().utf8_locale();
    answer.clear();
    uint8_t length = 0;      // characters, as the box shows them
    size_t shown_cells = 0;  // cells of the input line written
    screen::restore_cursor();

    Event e;
    for (;;) {
        shown_cells = screen::draw_input_line(level, shown_cells);
        e = interaction::wait_event(interaction::Input::TEXT);
        if (e.state == interaction::KEY) {
            const char32_t c = e.text;
            // A combining mark goes with the character before it: no character more, up to
            // the marks one cell keeps; one with none before it counts as a character. (In a
            // character set of one byte, where Backspace takes one byte, every one counts.)
            const bool mark = utf8 && c != 0 && length > 0 && platform::character_width(c) == 0;
            const size_t marks = utf8 ? platform::trailing_marks(answer) : 0;
            const bool room = mark ? marks < platform::most_marks : length < limit;
            if (c != 0 && room) {
                // Kept as the bytes the terminal sent for it.
                answer += platform::host().typed_text(c);
                if (echo) platform::append_utf8(level.content.input, c);
                else if (!mark) level.content.input += 'X';
                if (!mark) ++length;
            }
        } else if (e.state == interaction::BACK) {
            if (length > 0) {
                std::string& shown = level.content.input;
                if (utf8) {
                    answer.resize(answer.size() - platform::last_character_bytes(answer));
                    shown.resize(shown.size() - platform::last_character_bytes(shown));
                } else {
                    answer.pop_back();
                    shown.resize(shown.size() - last_code_point_bytes(shown));
                }
                --length;
            }
        } else if (e.state == interaction::CHOOSE || e.state == interaction::ESCAPE ||
                   e.state == interaction::JUMP) {
            break;
        }
    }

    screen::hide_cursor();
    interaction::close_windows_for(e);
    return PromptEnd{true, e};
}

// The choice list of the quoted lines after the "#ask" line `ask_line`: on CHOOSE the picked
// value goes to `answer`. How the list ended.
Event prompt_for_choice(std::string_view fields, const script::CommandLine* ask_line,
                        std::string& answer) {
    const auto& s = script::settings;
    screen::TransientWindow box;
    box.set_title(field_text(fields));
    const BoxPlace place =
        place_from_fields(fields, BoxPlace{s.default_column, s.default_row, screen::top_palette()});
    box.place(place.column, place.row, place.palette);

    // One line for every quoted command line after the "#ask"; only those with a '=' after
    // their closing quote can be picked.
    int count = 0;
    for (const script::CommandLine* c = ask_line ? ask_line->next : nullptr;
         c && !c->text.empty() && c->text[0] == '"' && count < 255; c = c->next, ++count) {
        const std::string_view text = c->text;
        const size_t close = text.find('"', 1);
        const size_t length = close == std::string_view::npos ? text.npos : close - 1;
        const bool pickable =
            close != std::string_view::npos && text.find('=', close + 1) != std::string_view::npos;
        box.add_line(text.substr(1, length), pickable);
    }

    const interaction::Choice choice = interaction::run_modal_menu(box, s.quickselect);
    if (choice.event.state != interaction::CHOOSE) return choice.event;

    // The value is taken from the line as written, from its first '=' on.
    const script::CommandLine* picked = ask_line;
    for (uint8_t k = 0; k < choice.number && picked; ++k) picked = picked->next;
    if (picked) {
        const std::string_view text = picked->text;
        answer = std::string(text.substr(script::value_after_equals(text)));
    }
    return choice.event;
}

}  // namespace

std::string answer_token(std::string_view text) {
    const std::string_view rest = text.substr(script::skip_word(text));
    std::string token = "%";
    token += rest.substr(0, rest.find_first_of(" ,"));
    token += '%';
    return token;
}

Outcome ask_command(const RunContext& run) {
    const std::string_view text = run.text;
    const size_t name_at = script::skip_word(text);
    std::string token = answer_token(text);
    std::string answer = token;

    // Whatever follows NAME up to the next ',' is ignored; without a ',' there are no fields.
    const std::string_view fields = text.substr(script::next_field(text, name_at));

    const script::CommandLine* following = run.command ? run.command->next : nullptr;
    bool typed = false;
    Outcome ended;
    if (following && !following->text.empty() && following->text[0] == '"') {
        ended = prompt_for_choice(fields, run.command, answer);
    } else {
        const PromptEnd prompt = text_prompt(
            field_text(fields), place_from_fields(fields, input_box_defaults()), answer, true);
        ended = prompt.event;
        if (prompt.opened) {
            typed = ended->state != interaction::ESCAPE && ended->state != interaction::JUMP;
            if (!typed) answer = token;
        }
    }
    // Stored however the prompt ended: after Escape, a hot key or a box that could not be
    // opened the answer is the token itself.
    script::answers.add(std::move(token), std::move(answer), typed);
    return ended;
}

namespace {

// Room for the longest password in UTF-8, reserved up front so that the text never moves
// while it is typed and leaves no copy behind.
constexpr size_t typed_room = 4 * answer_limit + 16;

// How a box that ended the check leaves the option: a hot key's JUMP, else ESCAPE.
Outcome left_with(const Outcome& ended) {
    return ended && ended->state == interaction::JUMP ? *ended : interaction::escape(1);
}

// A refused password: its line, then its box, which holds at least `hold_ms`.
Outcome refuse(uint32_t hold_ms) {
    // Written before the box, so that a terminal closed during the wait loses nothing.
    audit_run_ended(Action::PASSWORD_REFUSED);
    return left_with(interaction::show_error_box(script::message(Message::PASSWORD_REFUSED),
                                                 script::message(Message::ACTION_ABORTED),
                                                 std::max(refusal_hold_ms, hold_ms)));
}

// A module's message in the error box: its first two lines, control characters as blanks.
Outcome show_module_message(std::string_view text) {
    std::string lines[2];
    size_t line = 0;
    for (const char c : text) {
        if (c == '\n') {
            if (++line == 2) break;
            continue;
        }
        lines[line] += uint8_t(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return interaction::show_error_box(lines[0], lines[1]);
}

// "#password $pam$…": the user's own password (and whatever else the service's modules
// ask) in the program's boxes, checked by PAM for the user who runs the menu.
Outcome pam_password(std::string_view service) {
    Outcome ended;  // how the user left a box, when they did
    bool first_secret = true;
    platform::PamConversation conversation;
    conversation.ask = [&](std::string_view prompt, bool echo, std::string& answer) {
        // The first secret is the password, asked as every password box asks; the modules'
        // later questions (a one-time code) come with their own prompts.
        const bool password = first_secret && !echo;
        if (!echo) first_secret = false;
        answer.reserve(typed_room);
        const std::string title = password ? script::message(Message::ENTER_PASSWORD)
                                           : std::string(without_trailing_blanks(prompt));
        const PromptEnd typed = text_prompt(title, input_box_defaults(), answer, echo);
        if (typed.opened && typed.event->state == interaction::CHOOSE) return true;
        ended = typed.opened ? typed.event : left_with(typed.event);
        return false;
    };
    conversation.tell = [&](std::string_view text, bool) {
        const Outcome dismissed = show_module_message(text);
        if (!dismissed || dismissed->state != interaction::JUMP) return true;
        ended = dismissed;
        return false;
    };
    audit_password_method(PasswordMethod::PAM);
    const platform::PamCheck check = platform::check_account_password(
        service, platform::account_name(), platform::host().terminal_name(), conversation);
    switch (check.outcome) {
    case platform::PamOutcome::ACCEPTED:
        audit_password_accepted();
        return interaction::Event{interaction::CHOOSE, 0};
    case platform::PamOutcome::LEFT: return ended ? *ended : interaction::escape(1);
    case platform::PamOutcome::UNAVAILABLE:
        return left_with(interaction::show_error_box(script::message(Message::PASSWORD_CHECK_UNAVAILABLE),
                                                     script::message(Message::ACTION_ABORTED)));
    case platform::PamOutcome::REFUSED: break;
    }
    return refuse(check.delay_ms);
}

}  // namespace

Outcome password_command(std::string_view text) {
    const std::string_view expected = text.substr(script::skip_word(text));
    if (const auto service = pam_service_of(expected)) return pam_password(*service);

    std::string typed;
    typed.reserve(typed_room);
    const PromptEnd prompt =
        text_prompt(script::message(Message::ENTER_PASSWORD), input_box_defaults(), typed, false);
    if (!prompt.opened) {
        platform::wipe(typed);
        return left_with(prompt.event);
    }
    if (prompt.event->state != interaction::CHOOSE) {
        platform::wipe(typed);
        return prompt.event;
    }
    const bool right = password_matches(expected, typed);
    platform::wipe(typed);
    if (right) {
        audit_password_accepted();
        return prompt.event;
    }
    return refuse(0);
}

}  // namespace commands
