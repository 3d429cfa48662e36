// The arena of script records and their text store, and the loader state.
#include "script/records.h"

#include <algorithm>
#include <cstring>

namespace script {

Records& records = *new Records;
LoaderState loader;

Menu* Records::new_menu() { return &menu_store.emplace_back(); }
MenuItem* Records::new_item() { return &item_store.emplace_back(); }
CommandLine* Records::new_command() { return &command_store.emplace_back(); }
DisplayBox* Records::new_box() { return &box_store.emplace_back(); }

void TextStore::new_block(size_t at_least) {
    const size_t room = std::max(block_size_, at_least);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(room));
    free_ = blocks_.back().get();
    room_ = room;
}

Text TextStore::keep_long(std::string_view bytes) {
    const auto n = uint32_t(bytes.size());
    const size_t need = sizeof n + 1 + n;
    if (need > room_) new_block(need);
    std::memcpy(free_, &n, sizeof n);
    free_[sizeof n] = char(Text::long_tag);
    std::memcpy(free_ + sizeof n + 1, bytes.data(), n);
    const char* const kept = free_ + sizeof n + 1;
    free_ += need;
    room_ -= need;
    return Text(kept);
}

void reset_script() {
    records = Records{};
    loader = LoaderState{};
}

}  // namespace script
