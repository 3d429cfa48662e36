// The arena of script records and their texts, and the loader state.
#include "script/records.h"

#include <algorithm>
#include <cstring>

namespace script {

namespace {

// A member of a union is not destroyed with it: an ending need not walk thousands of
// records that the process is about to give back whole.
union RecordsKeeper {
    Records kept;
    RecordsKeeper() : kept() {}
    ~RecordsKeeper() {}
};
RecordsKeeper keeper;

// Room of one block of the text store: one allocation for a few hundred lines' texts.
constexpr size_t text_block_size = 8192;

}  // namespace

Records& records = keeper.kept;
LoaderState loader;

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
    const auto n = uint32_t(bytes.size());
    char* block = new char[sizeof n + 1 + n];
    std::memcpy(block, &n, sizeof n);
    block[sizeof n] = char(owned_tag);
    std::memcpy(block + sizeof n + 1, bytes.data(), n);
    bytes_ = block + sizeof n + 1;
}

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

Text Records::keep_long_text(std::string_view bytes) {
    const auto n = uint32_t(bytes.size());
    const size_t need = sizeof n + 1 + n;
    if (need > text_room) new_text_block(need);
    std::memcpy(text_free, &n, sizeof n);
    text_free[sizeof n] = char(Text::long_tag);
    std::memcpy(text_free + sizeof n + 1, bytes.data(), n);
    const char* const kept = text_free + sizeof n + 1;
    text_free += need;
    text_room -= need;
    return Text::borrowed(kept);
}

void reset_script() {
    // The records go before the text store that their texts lie in.
    records.menu_store.clear();
    records.item_store.clear();
    records.command_store.clear();
    records.box_store.clear();
    records = Records{};
    loader = LoaderState{};
}

}  // namespace script
