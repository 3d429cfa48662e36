// script/ is what the menu script says and what it is read with: the records and the reader,
// directives and settings, the message table, the environment and substitution. It uses
// platform/; at load time conditions/, and the error box of interaction/ for a label that
// names no menu.
//
// The records a menu script is read into, and the loader's cursor while it reads. Records are
// built once while loading and live until the process ends (or a test resets them); links are
// plain pointers into the arena of `records`, an absent link is nullptr.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace script {

// The text of a record: a view of bytes that a text store keeps, with their length in a
// byte before them, so that each text costs a record one pointer. A Text owns nothing and is
// copied as the pointer it is; the store lives as long as the records whose texts lie in it
// (the records' store as long as the records, a window of one question's as long as the
// window). Reads as a std::string_view.
//
// The tag byte: below long_tag the length itself; long_tag: the length is in the four bytes
// before it.
class Text {
public:
    static constexpr unsigned char long_tag = 255;

    constexpr Text() = default;

    operator std::string_view() const { return {bytes_, size()}; }
    const char* data() const { return bytes_; }
    size_t size() const {
        const auto tag = static_cast<unsigned char>(bytes_[-1]);
        if (tag < long_tag) return tag;
        uint32_t n;
        std::memcpy(&n, bytes_ - 1 - sizeof n, sizeof n);
        return n;
    }
    bool empty() const { return bytes_[-1] == 0; }
    char operator[](size_t i) const { return bytes_[i]; }

    friend bool operator==(Text a, Text b) { return std::string_view(a) == std::string_view(b); }
    friend bool operator==(Text a, std::string_view b) { return std::string_view(a) == b; }
    // For test reports; a template, so that the program links no stream code for it.
    template <class Stream>
    friend Stream& operator<<(Stream& out, Text text) {
        return out << std::string_view(text);
    }

private:
    friend class TextStore;
    explicit Text(const char* tagged) : bytes_(tagged) {}
    // The empty text: just past its tag 0.
    static constexpr char empty_tag[1] = {0};

    const char* bytes_ = empty_tag + 1;
};

// Where texts are kept: blocks that are never moved, given back all at once when the store
// goes (or is cleared). A script of thousands of lines costs one allocation per block.
class TextStore {
public:
    TextStore() = default;
    explicit TextStore(size_t block_size) : block_size_(block_size) {}

    // A copy of `bytes`, as a record's text.
    Text keep(std::string_view bytes) {
        if (bytes.empty()) return Text{};
        if (bytes.size() >= Text::long_tag) return keep_long(bytes);
        const size_t need = bytes.size() + 1;
        if (need > room_) new_block(need);
        free_[0] = char(bytes.size());
        std::memcpy(free_ + 1, bytes.data(), bytes.size());
        const char* const kept = free_ + 1;
        free_ += need;
        room_ -= need;
        return Text(kept);
    }

private:
    void new_block(size_t at_least);
    Text keep_long(std::string_view bytes);

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* free_ = nullptr;
    size_t room_ = 0;  // bytes left at free_
    size_t block_size_ = 8192;  // one allocation for a few hundred lines' texts
};

struct CommandLine {
    CommandLine* next = nullptr;
    Text text;  // the script line without its first character (the blank)
};

struct MenuItem {
    // Decoded length of text. In a '#key' slot: the extended key code.
    uint8_t text_length = 0;
    // Position in its menu from 1. In a '#key' slot: the character code; in a function-key
    // slot: label_end, the column after its footer label.
    uint8_t number = 0;
    MenuItem* next = nullptr;
    MenuItem* previous = nullptr;
    CommandLine* commands = nullptr;  // none: a divider, which cannot be chosen
    Text text;
};

struct Menu {
    uint8_t column = 255;  // 255: centred
    uint8_t row = 255;     // 255: centred
    uint8_t palette = 0;
    uint8_t item_count = 0;
    uint8_t title_length = 0;  // decoded length of title
    Menu* next = nullptr;
    MenuItem* first_item = nullptr;
    Text title;
};

struct DisplayBox {
    CommandLine* lines = nullptr;
    DisplayBox* next = nullptr;
    uint8_t column = 255;
    uint8_t row = 255;
    uint8_t palette = 0;
};

constexpr int key_slots = 30;
constexpr uint8_t first_key_slot = 11;

// Everything the script built.
struct Records {
    Menu* first_menu = nullptr;
    DisplayBox* first_display_box = nullptr;
    DisplayBox* last_display_box = nullptr;
    // Slot 0 the timer option, 1-10 F1-F10, 11-29 the '#key' definitions; nullptr empty.
    std::array<MenuItem*, key_slots> key_table{};
    uint8_t key_count = first_key_slot;  // next free '#key' slot

    // The texts of the records.
    TextStore texts;
    // Owners of every record; the links above and inside records point into these. A deque
    // keeps its elements in place as it grows and holds many records in each allocation.
    std::deque<Menu> menu_store;
    std::deque<MenuItem> item_store;
    std::deque<CommandLine> command_store;
    std::deque<DisplayBox> box_store;

    Menu* new_menu();
    MenuItem* new_item();
    CommandLine* new_command();
    DisplayBox* new_box();
    // A copy of `bytes` in the text store, for a record's text.
    Text keep_text(std::string_view bytes) { return texts.keep(bytes); }
};
// Made once and given back with the process: an ending need not walk thousands of records.
extern Records& records;

// An option: a line with commands, which can be chosen (a line without is a divider).
inline bool is_option(const MenuItem* line) { return line && line->commands; }
// A key slot that does nothing: none was defined, or it has no commands.
inline bool slot_empty(int slot) { return !is_option(records.key_table[size_t(slot)]); }

// Told of what the loader reads, as it reads it: the files, every record made, and every
// '#' line, read or skipped. Only a check of the script (corvalis --check) sets one; a start
// has none, and each hook then costs one test of a null pointer.
struct LoadWatcher {
    virtual ~LoadWatcher() = default;
    virtual void file_opened(const std::string& /*name*/) {}
    virtual void file_ended() {}
    virtual void menu_added(std::string_view /*line*/, const Menu& /*menu*/) {}
    virtual void item_added(const MenuItem& /*item*/) {}
    virtual void command_added(const CommandLine& /*command*/) {}
    // Before the directive is carried out.
    virtual void directive_read(std::string_view /*line*/) {}
    // A '#' line of a section that a failed condition skips.
    virtual void directive_skipped(std::string_view /*line*/) {}
    // A function key, '#key' or timer record put in its slot.
    virtual void key_defined(int /*slot*/, const MenuItem& /*record*/) {}
    virtual void box_added(const DisplayBox& /*box*/) {}
};

// Where the loader is while it reads: its cursor (current_menu, current_item,
// current_command: the records that the next lines join, which nothing after loading looks
// at; the window stack says where the user is), and the file and line a report names.
struct LoaderState {
    Menu* current_menu = nullptr;
    MenuItem* current_item = nullptr;
    CommandLine* current_command = nullptr;
    // The display box a '#display' block made current: its command lines go to its lines.
    DisplayBox* current_box = nullptr;
    // The last item line of current_menu: item lines join their menu even after a block
    // directive made its own record current.
    MenuItem* menu_tail = nullptr;
    bool script_name_set = false;  // a file is being read (the fatal report names it)
    std::string script_name;
    // Wide enough that a report in a long generated script names the right line.
    uint32_t line_number = 0;
    uint8_t line_length = 0;
    bool language_mode = false;
    uint8_t language_index = 9;
    int include_depth = 0;
    // The files being read, outermost first, as resolved paths: an include of one of them
    // would never end.
    std::vector<std::string> open_files;
    // An include that could not be opened: its name, for the report (which then names no
    // line), while script_name and line_number still tell where the include stands.
    std::string failed_include;
    LoadWatcher* watcher = nullptr;
};
extern LoaderState loader;

// Empties the records and the loader state (for a new load, and for tests).
void reset_script();

}  // namespace script
