// script/ is what the menu script says and what it is read with: the records and the reader,
// directives and settings, the message table, the environment and substitution. It uses
// platform/; at load time conditions/, and the error box of interaction/ for a label that
// names no menu.
//
// The records a menu script is read into, and the loader's cursor while it reads. Records are
// built once while loading and live until the process ends (or a test resets them).
//
// A script of thousands of lines is mostly links and texts, so each takes four bytes where a
// pointer takes eight: a link is the number of a record in a store of its kind, a text the
// number of its bytes in a text store. Links read and are set as plain pointers (an absent
// link is nullptr), texts read as string views.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace script {

// Where records or texts are kept: blocks that never move, given back all at once when their
// store goes (or is cleared). While a block lives it has a place in the one table of blocks
// of its kind (place 0 is never a block), and a number is its block's place with the offset
// in the block below it.
template <class Element>
class BlockTable {
public:
    struct Block {
        Element* start = nullptr;
        uint32_t size = 0;  // elements; 0: a free place
    };

    static Element* start(uint32_t place) { return blocks_[place].start; }

    static uint32_t enter(Element* start, uint32_t size) {
        if (capacity_ == 0) grow();
        uint32_t place = 1;
        while (place < count_ && blocks_[place].size != 0) ++place;
        if (place == count_) {
            if (count_ == capacity_) grow();
            ++count_;
        }
        blocks_[place] = {start, size};
        last_found_ = place;
        return place;
    }
    static void leave(uint32_t place) { blocks_[place] = {}; }
    // The place of the block that holds `element`: the block last entered or found is tried
    // first, for records are mostly linked to the ones just made.
    static uint32_t place_of(const Element* element) {
        if (holds(last_found_, element)) return last_found_;
        for (uint32_t place = count_; place-- > 1;)
            if (holds(place, element)) return last_found_ = place;
        // A record outside every store cannot be linked to.
        std::abort();
    }

private:
    static bool holds(uint32_t place, const Element* element) {
        if (place >= count_) return false;
        const Block& b = blocks_[place];
        return element >= b.start && element < b.start + b.size;
    }
    static void grow() {
        capacity_ = capacity_ ? 2 * capacity_ : 16;
        Block* const grown = new Block[capacity_];
        for (uint32_t place = 0; place < count_; ++place) grown[place] = blocks_[place];
        delete[] blocks_;
        blocks_ = grown;
        if (count_ == 0) count_ = 1;  // place 0, never a block
    }

    // Plain values, set before any code runs and never destroyed: the table lasts as long as
    // the process, and no start pays for making it.
    static inline Block* blocks_ = nullptr;
    static inline uint32_t count_ = 0;
    static inline uint32_t capacity_ = 0;
    static inline uint32_t last_found_ = 0;
};

// The text of a record: bytes that a text store keeps, with their length in a byte before
// them. A Text owns nothing and is copied as the number it is; the store lives as long as the
// records whose texts lie in it (the records' store as long as the records, a window of one
// question's as long as the window). Reads as a std::string_view.
//
// The tag byte: below long_tag the length itself; long_tag: the length is in the four bytes
// before it.
class Text {
public:
    static constexpr unsigned char long_tag = 255;
    static constexpr int offset_bits = 16;  // a text starts within the first 64 KiB of its block

    constexpr Text() = default;

    operator std::string_view() const { return {data(), size()}; }
    const char* data() const {
        if (number_ == 0) return empty_tag + 1;
        return BlockTable<char>::start(number_ >> offset_bits) + (number_ & offset_mask);
    }
    size_t size() const {
        const char* const bytes = data();
        const auto tag = static_cast<unsigned char>(bytes[-1]);
        if (tag < long_tag) return tag;
        uint32_t n;
        std::memcpy(&n, bytes - 1 - sizeof n, sizeof n);
        return n;
    }
    bool empty() const { return number_ == 0; }
    char operator[](size_t i) const { return data()[i]; }

    friend bool operator==(Text a, Text b) { return std::string_view(a) == std::string_view(b); }
    friend bool operator==(Text a, std::string_view b) { return std::string_view(a) == b; }
    // For test reports; a template, so that the program links no stream code for it.
    template <class Stream>
    friend Stream& operator<<(Stream& out, Text text) {
        return out << std::string_view(text);
    }

private:
    friend class TextStore;
    static constexpr uint32_t offset_mask = (uint32_t(1) << offset_bits) - 1;
    explicit Text(uint32_t number) : number_(number) {}
    // The empty text (number 0): just past its tag 0.
    static constexpr char empty_tag[1] = {0};

    uint32_t number_ = 0;
};

// Where texts are kept. A script of thousands of lines costs one allocation per block; a text
// longer than a block has a block of its own.
class TextStore {
public:
    TextStore() = default;
    // At most 64 KiB a block: a text's number reaches no further into its block.
    explicit TextStore(size_t block_size) : block_size_(block_size) {}
    TextStore(TextStore&& other) noexcept { take(other); }
    TextStore& operator=(TextStore&& other) noexcept {
        if (this != &other) {
            clear();
            take(other);
        }
        return *this;
    }
    ~TextStore() { clear(); }

    // A copy of `bytes` (none for an empty text), as a record's text.
    Text keep(std::string_view bytes) {
        if (bytes.empty()) return Text{};
        if (bytes.size() >= Text::long_tag) return keep_long(bytes);
        const size_t need = bytes.size() + 1;
        if (need > room_) new_block(need);
        free_[0] = char(bytes.size());
        std::memcpy(free_ + 1, bytes.data(), bytes.size());
        const Text kept(number_at(free_ + 1));
        free_ += need;
        room_ -= need;
        return kept;
    }
    // Gives back every block; the texts kept here are no more.
    void clear();

private:
    struct Owned {
        std::unique_ptr<char[]> bytes;
        uint32_t place;
    };
    void new_block(size_t at_least);
    Text keep_long(std::string_view bytes);
    uint32_t number_at(const char* kept) const {
        return blocks_.back().place << Text::offset_bits |
               uint32_t(kept - blocks_.back().bytes.get());
    }
    void take(TextStore& other) {
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        free_ = other.free_;
        room_ = other.room_;
        block_size_ = other.block_size_;
        other.free_ = nullptr;
        other.room_ = 0;
    }

    std::vector<Owned> blocks_;
    char* free_ = nullptr;
    size_t room_ = 0;  // bytes left at free_
    size_t block_size_ = 8192;  // one allocation for a few hundred lines' texts
};

// Where records of one kind are kept, made in place as T{} makes one.
template <class T>
class RecordStore {
    static_assert(std::is_trivially_destructible_v<T>, "a store gives its records back unseen");

public:
    static constexpr int index_bits = 10;  // at most 1024 records a block

    RecordStore() = default;
    explicit RecordStore(uint32_t per_block) : per_block_(per_block) {}
    RecordStore(RecordStore&& other) noexcept { take(other); }
    RecordStore& operator=(RecordStore&& other) noexcept {
        if (this != &other) {
            clear();
            take(other);
        }
        return *this;
    }
    ~RecordStore() { clear(); }

    T* add() {
        if (blocks_.empty() || used_ == per_block_) new_block();
        ++size_;
        return ::new (static_cast<void*>(blocks_.back().start + used_++)) T{};
    }
    size_t size() const { return size_; }
    // The record made last; nullptr when there is none.
    T* last() const { return size_ ? blocks_.back().start + used_ - 1 : nullptr; }
    // Gives back every block; the records made here are no more.
    void clear() {
        for (const Owned& b : blocks_) {
            BlockTable<T>::leave(b.place);
            std::allocator<T>().deallocate(b.start, per_block_);
        }
        blocks_.clear();
        used_ = 0;
        size_ = 0;
    }

    // A link's number and its record.
    static T* record(uint32_t number) {
        if (number == 0) return nullptr;
        return BlockTable<T>::start(number >> index_bits) + (number & index_mask);
    }
    static uint32_t number(const T* record) {
        if (!record) return 0;
        const uint32_t place = BlockTable<T>::place_of(record);
        return place << index_bits | uint32_t(record - BlockTable<T>::start(place));
    }

private:
    static constexpr uint32_t index_mask = (uint32_t(1) << index_bits) - 1;
    struct Owned {
        T* start;
        uint32_t place;
    };
    void new_block() {
        T* const start = std::allocator<T>().allocate(per_block_);
        blocks_.push_back({start, BlockTable<T>::enter(start, per_block_)});
        used_ = 0;
    }
    void take(RecordStore& other) {
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
        per_block_ = other.per_block_;
        used_ = other.used_;
        size_ = other.size_;
        other.used_ = 0;
        other.size_ = 0;
    }

    std::vector<Owned> blocks_;
    uint32_t per_block_ = uint32_t(1) << index_bits;
    uint32_t used_ = 0;  // records made in the last block
    size_t size_ = 0;
};

// A link to a record of kind T, in four bytes. Reads and is set as a T*.
template <class T>
class Link {
public:
    Link() = default;
    Link(T* record) : number_(RecordStore<T>::number(record)) {}
    Link& operator=(T* record) {
        number_ = RecordStore<T>::number(record);
        return *this;
    }
    operator T*() const { return RecordStore<T>::record(number_); }
    T* operator->() const { return RecordStore<T>::record(number_); }

private:
    uint32_t number_ = 0;
};

struct CommandLine {
    Link<CommandLine> next;
    Text text;  // the script line without its first character (the blank)
};

struct MenuItem {
    // Cells the text takes on the screen. In a '#key' slot: the extended key code.
    uint8_t text_length = 0;
    // Position in its menu from 1. In a '#key' slot: the character code; in a function-key
    // slot: label_end, the column after its footer label.
    uint8_t number = 0;
    Link<MenuItem> next;
    Link<MenuItem> previous;
    Link<CommandLine> commands;  // none: a divider, which cannot be chosen
    Text text;
};

struct Menu {
    uint8_t column = 255;  // 255: centred
    uint8_t row = 255;     // 255: centred
    uint8_t palette = 0;
    uint8_t item_count = 0;
    uint8_t title_length = 0;  // cells the title takes on the screen
    Link<Menu> next;
    Link<MenuItem> first_item;
    Text title;
};

struct DisplayBox {
    Link<CommandLine> lines;
    Link<DisplayBox> next;
    uint8_t column = 255;
    uint8_t row = 255;
    uint8_t palette = 0;
};

// What a script of thousands of lines is made of.
static_assert(sizeof(CommandLine) == 8 && sizeof(MenuItem) == 20 && sizeof(Menu) == 20);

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
    // Owners of every record; the links above and inside records are to these.
    RecordStore<Menu> menu_store;
    RecordStore<MenuItem> item_store;
    RecordStore<CommandLine> command_store;
    RecordStore<DisplayBox> box_store;

    Menu* new_menu() { return menu_store.add(); }
    MenuItem* new_item() { return item_store.add(); }
    CommandLine* new_command() { return command_store.add(); }
    DisplayBox* new_box() { return box_store.add(); }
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
// '#' line, read or skipped. Only a check of the script (corvalis --check) and a snapshot set
// one; a start has none, and each hook then costs one test of a null pointer.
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
