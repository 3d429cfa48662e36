// The arena of script records and their text store, and the loader state.
#include "script/records.h"

#include <algorithm>
#include <cstring>

namespace script {

// Copies texts into blocks by advancing free_ and shrinking room_, and hands each back as a number
// made of its block's place and offset, so clearing a store ends the use of its numbers.
Records& records = *new Records;
LoaderState loader;

void TextStore::new_block(size_t at_least) {
    const size_t room = std::max(block_size_, at_least);
    auto bytes = std::make_unique_for_overwrite<char[]>(room);
    // Taken now, since the move below leaves `bytes` null before enter() runs.
    char* const start = bytes.get();
    blocks_.push_back({std::move(bytes), BlockTable<char>::enter(start, uint32_t(room))});
    free_ = start;
    room_ = room;
}

void TextStore::clear() {
    for (const Owned& b : blocks_) BlockTable<char>::leave(b.place);
    blocks_.clear();
    free_ = nullptr;
    room_ = 0;
}

Text TextStore::keep_long(std::string_view bytes) {
    const auto n = uint32_t(bytes.size());
    // Four length bytes, one tag byte, then the text: 300 bytes need 305.
    const size_t need = sizeof n + 1 + n;
    if (need > room_) new_block(need);
    std::memcpy(free_, &n, sizeof n);
    free_[sizeof n] = char(Text::long_tag);
    std::memcpy(free_ + sizeof n + 1, bytes.data(), n);
    const Text kept(number_at(free_ + sizeof n + 1));
    free_ += need;
    room_ -= need;
    return kept;
}

void reset_script() {
    records = Records{};
    loader = LoaderState{};
}

}  // namespace script
