// "#ask" and "#password": a one-line input box or a choice list shown on top of the open
// menus, and the answer kept in the answer table for the rest of the option. Typed text is
// kept as bytes (UTF-8 in a UTF-8 locale); every limit counts characters, and Backspace
// removes a character whole. A typed password is shown only as 'X's and wiped from memory
// once it has been compared.
#include "commands/prompts.h"

#include <string>
#include <vector>

#include "commands/audit.h"
#include "script/messages.h"
#include "interaction/events.h"
#include "platform/passwords.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;
namespace {

constexpr size_t prompt_room = 58;    // characters of a prompt shown as the box title
constexpr uint8_t answer_limit = 56;  // characters of an answer typed with echo
constexpr uint8_t password_limit = 36;
// How long the box of a refused password stays, dropping keys, before it can be dismissed:
// guessing at a public terminal is slow.
constexpr uint32_t refusal_hold_ms = 2000;

struct BoxPlace {
    uint8_t column;
    uint8_t row;
    uint8_t palette;
};

uint8_t top_palette() {
    const script::Menu* menu = script::loader.current_menu;
    return menu ? menu->palette : script::settings.default_palette;
}

uint8_t length_byte(std::string_view text) {
    const size_t n = platform::decoded_length(text);
    return uint8_t(n > 255 ? 255 : n);
}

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
                    script::parse_palette_number(fields, palette_at, defaults.palette)};
}

BoxPlace input_box_defaults() {
    return BoxPlace{255, uint8_t(screen::video.last_row / 2 + 4), top_palette()};
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

}  // namespace

std::string_view password_hash_of(std::string_view expected) {
    const size_t end = expected.find_last_not_of(" \t\r");
    const std::string_view trimmed = expected.substr(0, end == expected.npos ? 0 : end + 1);
    return platform::is_password_hash(trimmed) ? trimmed : std::string_view();
}

bool password_matches(std::string_view expected, std::string_view typed) {
    const std::string_view hash = password_hash_of(expected);
    // A hash is compared as libxcrypt computes it, letter case and all; a hash it cannot read
    // refuses every text.
    if (!hash.empty())
        return platform::check_password_hash(typed, hash) == platform::HashCheck::MATCH;
    return same_ignoring_ascii_case(expected, typed);
}

namespace {

// The input box and its typing loop. False, with `answer` untouched, when the box could not
// be opened; otherwise `answer` holds what was typed when the input ended.
bool text_prompt(std::string_view prompt, BoxPlace place, std::string& answer, bool echo) {
    auto& s = script::settings;
    auto& events = interaction::events;
    const bool saved_quickselect = s.quickselect;
    s.quickselect = false;

    const uint8_t limit = echo ? answer_limit : password_limit;
    // open_menu_window takes only a box with a line that can be chosen; the option being
    // run lends its commands, which are never run from here.
    script::CommandLine stand_in;
    script::MenuItem line;
    line.text = " ";
    line.text_length = limit;  // wide enough for a full answer
    line.number = 1;
    const script::MenuItem* running = script::loader.current_item;
    line.commands = running && running->commands ? running->commands : &stand_in;

    script::Menu box;
    box.title = std::string(prompt.substr(0, platform::prefix_bytes(prompt, prompt_room)));
    box.title_length = length_byte(box.title);
    box.column = place.column;
    box.row = place.row;
    box.palette = place.palette;
    box.item_count = 1;
    box.first_item = &line;

    if (!screen::open_menu_window(&box)) {
        s.quickselect = saved_quickselect;
        return false;
    }
    screen::draw_menu_window(nullptr);
    screen::move_highlight(script::loader.current_item);

    const uint8_t column = uint8_t(screen::windows.current_window.left + 2);
    const uint8_t row = uint8_t(screen::windows.current_window.top + 3);
    const uint8_t colours = script::palette_attribute(place.palette, 1);
    const bool utf8 = platform::host().utf8_locale();
    answer.clear();
    uint8_t length = 0;
    screen::restore_cursor();

    for (;;) {
        screen::move_cursor(uint8_t(column + length), row);
        events.text_entry_active = true;
        interaction::wait_event();
        events.text_entry_active = false;
        const uint16_t state = events.state;
        if (state == interaction::KEY) {
            const uint8_t c = events.state_arg;
            if (length < limit && c != 0) {
                if (c > 127 && utf8)
                    platform::append_utf8(answer, platform::cp437_to_unicode(c));
                else
                    answer += char(c);
                screen::put_cell(uint8_t(column + length), row, echo ? c : uint8_t('X'), colours);
                ++length;
            }
        } else if (state == interaction::BACK) {
            if (length > 0) {
                answer.resize(answer.size() - (utf8 ? platform::last_character_bytes(answer) : 1));
                --length;
                screen::put_cell(uint8_t(column + length), row, ' ', colours);
            }
        } else if (state == interaction::CHOOSE || state == interaction::ESCAPE ||
                   state == interaction::JUMP) {
            break;
        }
    }

    screen::hide_cursor();
    screen::close_windows();
    s.quickselect = saved_quickselect;
    return true;
}

}  // namespace

void prompt_for_text(std::string_view fields, std::string& answer, bool echo) {
    text_prompt(field_text(fields), place_from_fields(fields, input_box_defaults()), answer, echo);
}

void prompt_for_choice(std::string_view fields, std::string& answer) {
    const auto& s = script::settings;
    script::Menu box;
    box.title = std::string(field_text(fields));
    box.title_length = length_byte(box.title);
    const BoxPlace place =
        place_from_fields(fields, BoxPlace{s.default_column, s.default_row, top_palette()});
    box.column = place.column;
    box.row = place.row;
    box.palette = place.palette;

    // One line for every quoted command line after the "#ask"; only those with a '=' after
    // their closing quote can be picked.
    script::CommandLine* ask_line = script::loader.current_command;
    std::vector<script::MenuItem> lines;
    for (script::CommandLine* c = ask_line ? ask_line->next : nullptr;
         c && !c->text.empty() && c->text[0] == '"' && lines.size() < 255; c = c->next) {
        const std::string_view text = c->text;
        const size_t close = text.find('"', 1);
        script::MenuItem item;
        const size_t length = close == std::string_view::npos ? text.npos : close - 1;
        item.text = std::string(text.substr(1, length));
        item.text_length = length_byte(item.text);
        item.number = uint8_t(lines.size() + 1);
        const bool pickable =
            close != std::string_view::npos && text.find('=', close + 1) != std::string_view::npos;
        item.commands = pickable ? c : nullptr;
        lines.push_back(std::move(item));
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].previous = i > 0 ? &lines[i - 1] : nullptr;
        lines[i].next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
    }
    box.item_count = uint8_t(lines.size());
    box.first_item = lines.empty() ? nullptr : &lines.front();

    const uint8_t number = interaction::run_modal_menu(&box);
    if (interaction::events.state != interaction::CHOOSE) return;

    // The value is taken from the line as written, from its first '=' on.
    const script::CommandLine* picked = ask_line;
    for (uint8_t k = 0; k < number && picked; ++k) picked = picked->next;
    if (!picked) return;
    const std::string_view text = picked->text;
    answer = std::string(text.substr(script::value_after_equals(text)));
}

std::string answer_token(std::string_view text) {
    const std::string_view rest = text.substr(script::skip_word(text));
    std::string token = "%";
    token += rest.substr(0, rest.find_first_of(" ,"));
    token += '%';
    return token;
}

void ask_command(std::string_view text) {
    const size_t name_at = script::skip_word(text);
    std::string token = answer_token(text);
    std::string answer = token;

    // Whatever follows NAME up to the next ',' is ignored; without a ',' there are no fields.
    const std::string_view fields = text.substr(script::next_field(text, name_at));

    const script::CommandLine* ask_line = script::loader.current_command;
    const script::CommandLine* following = ask_line ? ask_line->next : nullptr;
    bool typed = false;
    if (following && !following->text.empty() && following->text[0] == '"') {
        prompt_for_choice(fields, answer);
    } else if (text_prompt(field_text(fields), place_from_fields(fields, input_box_defaults()),
                           answer, true)) {
        const uint16_t state = interaction::events.state;
        typed = state != interaction::ESCAPE && state != interaction::JUMP;
        if (!typed) answer = token;
    }
    // Stored however the prompt ended: after Escape, a hot key or a box that could not be
    // opened the answer is the token itself.
    script::answers.add(std::move(token), std::move(answer), typed);
}

void password_command(std::string_view text) {
    auto& events = interaction::events;
    const std::string_view expected = text.substr(script::skip_word(text));

    // Room for the longest password in UTF-8 up front, so the text never moves while typed
    // and leaves no copy behind.
    std::string typed;
    typed.reserve(4 * password_limit + 16);
    const bool opened =
        text_prompt(script::message(Message::ENTER_PASSWORD), input_box_defaults(), typed, false);
    if (!opened) {
        platform::wipe(typed);
        if (events.state != interaction::JUMP) {
            events.state = interaction::ESCAPE;
            events.state_arg = 1;
        }
        return;
    }
    if (events.state != interaction::CHOOSE) {
        platform::wipe(typed);
        return;
    }
    const bool right = password_matches(expected, typed);
    platform::wipe(typed);
    if (right) {
        audit_password_accepted();
        return;
    }

    // Written before the box, so that a terminal closed during the wait loses nothing.
    audit_run_ended(Action::PASSWORD_REFUSED);
    screen::show_error_box(script::message(Message::PASSWORD_REFUSED),
                           script::message(Message::ACTION_ABORTED), refusal_hold_ms);
    if (events.state != interaction::JUMP) {
        events.state = interaction::ESCAPE;
        events.state_arg = 1;
    }
}

}  // namespace commands
