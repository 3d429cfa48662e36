// The arena of script records and their texts, and the loader state.
#include "script/records.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace script {

Records records;
LoaderState loader;

namespace {

// Room of one block of the text store: one allocation for a few hundred lines' texts.
constexpr size_t text_block_size = 8192;

}  // namespace

Text& Text::operator=(const Text& other) {
    if (this != &other) *this = std::string_view(other);
    return *this;
}

Text& Text::operator=(std::string_view bytes) {
    // The new bytes may lie inside the old ones: copy before releasing.
    Text copy(bytes);
    release();
    take(copy);
    return *this;
}

void Text::own(std::string_view bytes) {
    if (bytes.empty()) return;
    char* copy = new char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    bytes_ = copy;
    size_ = uint32_t(bytes.size());
    owned_ = true;
}

std::ostream& operator<<(std::ostream& out, const Text& text) { return out << std::string_view(text); }

Menu* Records::new_menu() { return &menu_store.emplace_back(); }
MenuItem* Records::new_item() { return &item_store.emplace_back(); }
CommandLine* Records::new_command() { return &command_store.emplace_back(); }
DisplayBox* Records::new_box() { return &box_store.emplace_back(); }

void Records::new_text_block(size_t at_least) {
    const size_t room = std::max(text_block_size, at_least);
    text_blocks.push_back(std::make_unique_for_overwrite<char[]>(room));
    text_free = text_blocks.back().get();
    text_room = room;
}

void reset_script() {
    records = Records{};
    loader = LoaderState{};
}

}  // namespace script
