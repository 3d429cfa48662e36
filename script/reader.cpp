// The script reader: the physical and logical reading of script lines, the three line
// handlers that build the records, the loading of the main script and its files, and the
// lookup of a menu by its label. Texts are stored as the bytes they came in; only their
// lengths are counted, in the cells drawing gives them.
#include "script/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <new>

#include "app/fatal.h"
#include "interaction/error_box.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "script/directives.h"
#include "script/fields.h"
#include "script/messages.h"
#include "script/settings.h"

namespace script {

namespace {

constexpr int ctrl_z = 0x1A;
constexpr int end_byte = 0xFF;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";  // UTF-8
constexpr uint8_t most_items = 255;  // item_count and number are 8 bits

// Whether every byte is below 0x80, eight at a time.
bool plain_ascii(std::string_view text) {
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080u) == 0;
}

uint8_t cells_of(std::string_view text) {
    // A byte below 0x80 is one character of one cell (a control byte shows its glyph).
    const size_t n = plain_ascii(text) ? text.size() : platform::text_width(text);
    return n > 255 ? 255 : uint8_t(n);
}

// What a byte asks of the line cleaning; most bytes are simply kept.
enum ByteClass : uint8_t { KEEP, IGNORED, LINE_END, FILE_END, END_BYTE, QUOTE, SEMICOLON, NUL, BLANK };

constexpr std::array<uint8_t, 256> byte_classes = [] {
    std::array<uint8_t, 256> classes{};
    classes['\r'] = IGNORED;
    classes['\n'] = LINE_END;
    classes[ctrl_z] = FILE_END;
    classes[end_byte] = END_BYTE;
    classes['"'] = QUOTE;
    classes[';'] = SEMICOLON;
    classes[0] = NUL;
    classes[' '] = BLANK;
    classes['\t'] = BLANK;
    return classes;
}();

// The bytes stored as they are once a line has begun: kept bytes and the blank.
constexpr std::array<bool, 256> in_runs = [] {
    std::array<bool, 256> runs{};
    for (size_t c = 0; c < 256; ++c) runs[c] = byte_classes[c] == KEEP;
    runs[' '] = true;
    return runs;
}();

// The bytes that a dropped stretch of a line stops at: the line and file ends, and the NUL
// that is also the stop byte.
constexpr std::array<bool, 256> ends_dropping = [] {
    std::array<bool, 256> ends{};
    ends['\n'] = ends[ctrl_z] = ends[end_byte] = ends[0] = true;
    return ends;
}();


}  // namespace

bool ScriptFile::open(const std::string& name) {
    // The file's own buffer is the one read buffer; the stream keeps none of its own.
    if (!file.open(name, platform::InputFile::Reads::PIECES)) return false;
    // Past the read room: the stop byte after the filled bytes, so that a scan of the buffer
    // needs no bound check of its own, and room for a word read across it.
    if (buffer_size == 0) buffer_size = 1;
    buffer = std::make_unique<char[]>(std::max<size_t>(buffer_size, byte_order_mark.size()) + 8);
    filled = next = 0;
    finished = false;
    // A directory opens but cannot be read: it is not a script file.
    filled = read_some();
    if (filled == 0 && file.failed()) {
        file.close();
        buffer.reset();
        return false;
    }
    // A UTF-8 byte order mark says how the file is written; it is not part of its first line.
    // A buffer smaller than the mark reads on until it holds the mark or something else.
    while (filled < byte_order_mark.size() &&
           byte_order_mark.starts_with(std::string_view(buffer.get(), filled))) {
        const size_t more = file.read(buffer.get() + filled, byte_order_mark.size() - filled);
        if (more == 0) break;
        filled += more;
        buffer[filled] = '\0';
    }
    if (std::string_view(buffer.get(), filled).starts_with(byte_order_mark))
        next = byte_order_mark.size();
    return true;
}

size_t ScriptFile::read_some() {
    const size_t n = file.read(buffer.get(), buffer_size);
    buffer[n] = '\0';
    return n;
}

bool ScriptFile::fill() {
    if (!file.is_open() || file.ended() || file.failed()) return false;
    filled = read_some();
    next = 0;
    return filled > 0;
}

bool at_end(const std::string& line) { return !line.empty() && line[0] == end_mark; }

namespace {

// Ends a line of `length` bytes at line.start: trailing blanks go, and the line is counted. A
// line `cut` at the room a line has never ends in half a character.
bool finish_line(ScriptLine& line, size_t length, bool cut) {
    if (cut) length = platform::whole_characters(std::string_view(line.start, length));
    while (length > 0 && line.start[length - 1] == ' ') --length;
    line.length = length;
    ++loader.line_number;
    loader.line_length = uint8_t(length);
    return true;
}

constexpr uint64_t all_bytes(uint8_t b) { return 0x0101010101010101u * b; }

// Nonzero when one of the eight bytes of `w` needs cleaning: a byte below 0x20 (the line
// and file ends, the carriage return, the tab, NUL and the other control bytes), the quote,
// the semicolon, or the end byte. (A byte below n: (w - n) & ~w & 0x80 in some byte.)
uint64_t needs_cleaning(uint64_t w) {
    constexpr uint64_t high = all_bytes(0x80);
    const auto zero_byte = [](uint64_t v) { return (v - all_bytes(1)) & ~v & high; };
    return ((w - all_bytes(0x20)) & ~w & high) | zero_byte(w ^ all_bytes('"')) |
           zero_byte(w ^ all_bytes(';')) | zero_byte(~w);
}

// The first byte from `s` on that needs cleaning, eight bytes at a time. The stop byte
// after the filled bytes is one, and the buffer has room for a word read past it.
const unsigned char* first_to_clean(const unsigned char* s) {
    for (;; s += 8) {
        uint64_t w;
        std::memcpy(&w, s, 8);
        const uint64_t found = needs_cleaning(w);
        if (found == 0) continue;
        // Below the first such byte no byte is marked; above it marks may be false.
        if constexpr (std::endian::native == std::endian::little)
            return s + std::countr_zero(found) / 8;
        while (in_runs[*s]) ++s;
        return s;
    }
}

// Most lines need no cleaning but their ends: a line that lies whole in the buffer and,
// after its leading blanks, holds only kept bytes and blanks, ended by a line feed or a
// carriage return and a line feed. Such a line is left where the buffer holds it. False
// (nothing read) for any other.
bool read_plain_line(ScriptFile& file, ScriptLine& line) {
    const auto* const base = reinterpret_cast<const unsigned char*>(file.buffer.get());
    const unsigned char* const p = base + file.next;
    const unsigned char* from = p;  // where the cleaned line begins
    const unsigned char* text = p;  // past the leading blanks
    if (*p == ' ' || *p == '\t') {
        do ++text;
        while (*text == ' ' || *text == '\t');
        if (text[-1] != ' ') return false;  // the blank that stays must be one in the buffer
        from = text - 1;
    }
    const unsigned char* const e = first_to_clean(text);
    const unsigned char* feed = e;
    if (*feed == '\r') ++feed;
    if (*feed != '\n') return false;
    const size_t length = std::min(size_t(e - from), line_room);
    if (*from == '#') {
        std::memcpy(line.bytes, from, length);
        line.start = line.bytes;
    } else {
        line.start = reinterpret_cast<const char*>(from);
    }
    file.next = size_t(feed + 1 - base);
    return finish_line(line, length, size_t(e - from) > line_room);
}

}  // namespace

bool read_script_line(ScriptFile& file, ScriptLine& line) {
    if (file.finished) return false;
    if (file.next < file.filled && read_plain_line(file, line)) return true;
    char* const stored = line.bytes;
    line.start = stored;
    size_t length = 0;
    bool started = false;   // a byte of this line other than a carriage return was read
    bool quoted = false;
    bool dropping = false;  // the rest of the line is a comment (or follows a NUL byte)
    bool runs = false;      // past the leading blank and not dropping: runs are copied whole
    const bool comments = settings.comments;
    bool ended = false;     // the line end was met
    bool cut = false;       // bytes past the room were dropped
    // The bytes are cleaned where the buffer holds them, one pass a buffer.
    while (!ended) {
        if (file.next >= file.filled && !file.fill()) {
            file.finished = true;
            if (!started) return false;
            break;
        }
        const auto* const base = reinterpret_cast<const unsigned char*>(file.buffer.get());
        const unsigned char* p = base + file.next;
        const unsigned char* const end = base + file.filled;
        while (p < end) {
            // The stop byte at `end` ends every run and every dropped stretch.
            if (runs) {
                while (in_runs[*p] && length < line_room) stored[length++] = char(*p++);
                if (in_runs[*p]) cut = true;
                while (in_runs[*p]) ++p;
            } else if (dropping) {
                while (!ends_dropping[*p]) ++p;
            }
            if (p == end) break;
            unsigned char c = *p++;
            const uint8_t kind = byte_classes[c];
            if (kind == IGNORED) continue;
            if (kind == LINE_END || (kind == END_BYTE && started)) {
                ended = true;
                break;
            }
            if (kind == FILE_END || kind == END_BYTE) {
                file.finished = true;
                if (!started) return false;
                ended = true;
                break;
            }
            started = true;
            if (dropping) continue;
            if (kind == QUOTE) {
                quoted = !quoted;
            } else if (kind == SEMICOLON) {
                if (!quoted && comments) {
                    dropping = true;
                    runs = false;
                    continue;
                }
            } else if (kind == NUL) {
                // A NUL ends the useful line, as it ends a text; what follows up to the line
                // end is read and dropped.
                dropping = true;
                runs = false;
                continue;
            } else if (kind == BLANK) {
                if (length == 1 && stored[0] == ' ') continue;  // leading blanks make one
                c = ' ';
            }
            if (length < line_room) stored[length++] = char(c);
            else cut = true;
            runs = length > 1 || stored[0] != ' ';
        }
        file.next = size_t(p - base);
    }
    return finish_line(line, length, cut);
}

void read_script_line(ScriptFile& file, std::string& line) {
    ScriptLine clean;
    if (read_script_line(file, clean))
        line.assign(clean.text());
    else
        line.assign(1, end_mark);
}

void add_menu(std::string_view line) {
    loader.language_mode = false;
    const size_t v = next_field(line, 1);
    const std::string_view title =
        v < line.size() ? line.substr(1, v - 2) : line.substr(1);
    Menu* menu = records.new_menu();
    menu->title = records.keep_text(title);
    menu->title_length = cells_of(title);
    if (!records.first_menu) {
        records.first_menu = menu;
    } else {
        Menu* last = loader.current_menu ? loader.current_menu : records.first_menu;
        while (last->next) last = last->next;
        last->next = menu;
    }
    loader.current_menu = menu;
    loader.current_item = nullptr;
    loader.current_command = nullptr;
    loader.current_box = nullptr;
    loader.menu_tail = nullptr;
    menu->column = parse_number(line, v, settings.default_column);
    const size_t row_field = next_field(line, v);
    menu->row = parse_number(line, row_field, settings.default_row);
    menu->palette = parse_palette_number(line, next_field(line, row_field), settings.default_palette);
    if (loader.watcher) loader.watcher->menu_added(line, *menu);
}

void add_item(std::string_view line) {
    loader.language_mode = false;
    if (!records.first_menu) app::fatal_error(Message::UNEXPECTED_STRUCTURE);
    Menu* menu = loader.current_menu;
    if (menu->item_count == most_items) app::fatal_error(Message::UNEXPECTED_STRUCTURE);
    MenuItem* item = records.new_item();
    item->text = records.keep_text(line);
    item->text_length = cells_of(line);
    // After a block directive the item still joins the menu of the last heading.
    item->previous = loader.menu_tail;
    if (loader.menu_tail)
        loader.menu_tail->next = item;
    else
        menu->first_item = item;
    loader.menu_tail = item;
    loader.current_item = item;
    loader.current_command = nullptr;
    loader.current_box = nullptr;
    item->number = ++menu->item_count;
    if (loader.watcher) loader.watcher->item_added(*item);
}

void add_command(std::string_view line) {
    const std::string_view text = line.substr(1);
    if (loader.language_mode) {
        ++loader.language_index;
        if (loader.language_index >= message_count) app::fatal_error(Message::ILLEGAL_VALUE);
        replace_message(Message(loader.language_index), std::string(text));
        return;
    }
    if (!loader.current_item && !loader.current_box)
        app::fatal_error(Message::UNEXPECTED_STRUCTURE);
    CommandLine* command = records.new_command();
    command->text = records.keep_text(text);
    if (loader.current_command)
        loader.current_command->next = command;
    else if (loader.current_box)
        loader.current_box->lines = command;
    else
        loader.current_item->commands = command;
    loader.current_command = command;
    if (loader.watcher) loader.watcher->command_added(*command);
}

bool open_script_file(ScriptFile& file, std::string& name) {
    if (file.open(name)) return true;
    std::string with_extension = name + ".mnu";
    if (!file.open(with_extension)) return false;
    name = std::move(with_extension);
    return true;
}

void read_script_body(ScriptFile& file) {
    ScriptLine clean;
    while (read_script_line(file, clean)) {
        const std::string_view line = clean.text();
        if (line.empty()) continue;
        switch (line[0]) {
            case ' ': add_command(line); break;
            case '#': run_directive(line, file); break;
            case '%': add_menu(line); break;
            default: add_item(line); break;
        }
    }
}

std::string resolved_path(const std::string& name) {
    char* const path = ::realpath(name.c_str(), nullptr);
    if (!path) return name;
    std::string resolved = path;
    std::free(path);
    return resolved;
}

void load_script_file(const std::string& name, bool must_exist) {
    std::string opened = name;
    loader.script_name = name;
    loader.script_name_set = true;
    ScriptFile file;
    if (!open_script_file(file, opened)) {
        if (must_exist) app::fatal_error(Message::CANNOT_OPEN_FILE);
        return;
    }
    loader.script_name = opened;
    loader.open_files.push_back(resolved_path(opened));
    if (loader.watcher) loader.watcher->file_opened(opened);
    read_script_body(file);
    if (loader.watcher) loader.watcher->file_ended();
    loader.open_files.pop_back();
}

void load_main_script(const char* name) {
    if (!name || !*name) app::fatal_error(Message::CANNOT_OPEN_FILE);
    records.key_table.fill(nullptr);
    loader.current_menu = nullptr;
    loader.current_item = nullptr;
    loader.current_command = nullptr;
    loader.current_box = nullptr;
    loader.menu_tail = nullptr;
    records.last_display_box = nullptr;
    loader.line_number = 0;
    const std::string script = name;
    if (script.size() > name_room) {
        loader.script_name = script;
        loader.script_name_set = true;
        app::fatal_error(Message::CANNOT_OPEN_FILE);
    }
    try {
        load_script_file(script, false);
    } catch (const std::bad_alloc&) {
        app::fatal_error(Message::MEMORY_ERROR);
    }
    // A key, function key or timer without commands does nothing: its slot is emptied.
    for (int slot = 0; slot < records.key_count && slot < key_slots; ++slot) {
        MenuItem*& record = records.key_table[size_t(slot)];
        if (record && !record->commands) record = nullptr;
    }
    loader.script_name_set = false;
    loader.script_name.clear();
}

Menu* find_menu(const CommandLine* line) {
    for (; line; line = line->next) {
        const std::string_view text = line->text;
        if (!text.empty() && text[0] == '%') break;
        if (!text.empty() && text[0] == '#' && !match_keyword(text, "#if")) continue;
        return nullptr;
    }
    if (!line) return nullptr;
    const std::string_view label = std::string_view(line->text).substr(1);
    for (Menu* menu = records.first_menu; menu; menu = menu->next)
        if (platform::same_ascii_letters(menu->title, label)) return menu;
    interaction::show_error_box(message(Message::MENU_NOT_FOUND), label);
    return nullptr;
}

}  // namespace script
