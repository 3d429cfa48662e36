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

Text& Text::operator=(Text&& other) noexcept {
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

Text& Text::operator=(std::string_view bytes) {
    // The new bytes may lie inside the old ones: copy before releasing.
    Text copy(bytes);
    release();
    take(copy);
    return *this;
}

Text Text::borrowed(std::string_view kept) {
    Text text;
    text.bytes_ = kept.data();
    text.size_ = uint32_t(kept.size());
    return text;
}

void Text::own(std::string_view bytes) {
    if (bytes.empty()) return;
    char* copy = new char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    bytes_ = copy;
    size_ = uint32_t(bytes.size());
    owned_ = true;
}

void Text::take(Text& other) noexcept {
    bytes_ = other.bytes_;
    size_ = other.size_;
    owned_ = other.owned_;
    other.bytes_ = "";
    other.size_ = 0;
    other.owned_ = false;
}

void Text::release() noexcept {
    if (owned_) delete[] bytes_;
    bytes_ = "";
    size_ = 0;
    owned_ = false;
}

std::ostream& operator<<(std::ostream& out, const Text& text) { return out << std::string_view(text); }

Menu* Records::new_menu() { return &menu_store.emplace_back(); }
MenuItem* Records::new_item() { return &item_store.emplace_back(); }
CommandLine* Records::new_command() { return &command_store.emplace_back(); }
DisplayBox* Records::new_box() { return &box_store.emplace_back(); }

Text Records::keep_text(std::string_view bytes) {
    if (bytes.empty()) return Text{};
    if (bytes.size() > text_room) {
        const size_t room = std::max(text_block_size, bytes.size());
        text_blocks.push_back(std::make_unique_for_overwrite<char[]>(room));
        text_free = text_blocks.back().get();
        text_room = room;
    }
    std::memcpy(text_free, bytes.data(), bytes.size());
    const std::string_view kept(text_free, bytes.size());
    text_free += bytes.size();
    text_room -= bytes.size();
    return Text::borrowed(kept);
}

void reset_script() {
    records = Records{};
    loader = LoaderState{};
}

}  // namespace script
