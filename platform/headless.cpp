// The headless host: every operation works on the fields a test sets.
#include "platform/headless.h"

#include "platform/keys.h"

namespace platform {

// Plays queued input back to the program and keeps what it draws. Keys and mouse reports wait in
// separate queues, a resize in a flag beside them; wait_input only tells that something is there,
// and read_key, read_pointer and size_changed take it.
void Headless::type(std::string_view chars) {
    for (char c : chars) keys.push_back(Key{uint8_t(c), 0});
}

void Headless::type_utf8(std::string_view bytes) {
    KeyDecoder decoder;
    feed_decoder(decoder, bytes);
    // Without the flush, a lone Esc at the end would stay held and give no key.
    flush_decoder(decoder);
    keys.insert(keys.end(), decoder.keys.begin(), decoder.keys.end());
}

void Headless::press(uint8_t scan) { keys.push_back(Key{0, scan}); }

void Headless::resize(uint8_t columns, uint8_t rows) {
    // columns() and rows() keep the old size until size_changed() runs; of two resizes before
    // that, only the last counts.
    new_columns = columns;
    new_rows = rows;
    size_change_ready = true;
}

bool Headless::size_changed() {
    if (!size_change_ready) return false;
    size_change_ready = false;
    screen_columns = new_columns;
    screen_rows = new_rows;
    return true;
}

void Headless::open_terminal() { terminal_open = true; }

void Headless::present(const Grid& grid, const CursorState& cursor) {
    presented = grid;
    presented_cursor = cursor;
    ++present_count;
}

bool Headless::wait_input(int timeout_ms) {
    ++wait_count;
    wait_timeouts.push_back(timeout_ms);
    if (!keys.empty() || !pointer_reports.empty() || size_change_ready) return true;
    if (!on_idle) throw InputExhausted{};
    on_idle(*this);
    // False when the hook queued nothing, like a wait that timed out.
    return !keys.empty() || !pointer_reports.empty() || size_change_ready;
}

bool Headless::key_waiting() { return !keys.empty(); }

Key Headless::read_key() {
    if (keys.empty()) return Key{};
    Key k = keys.front();
    keys.pop_front();
    return k;
}

void Headless::discard_input() {
    keys.clear();
    if (!pointer_reports.empty()) {
        // The newest report survives, so a dropped press and release still leave the button up.
        pointer = pointer_reports.back();
        pointer_reports.clear();
    }
}

Pointer Headless::read_pointer() {
    if (!pointer_reports.empty()) {
        pointer = pointer_reports.front();
        pointer_reports.pop_front();
    }
    return pointer;
}

std::optional<uint64_t> Headless::free_space(DriveNumber drive) {
    auto it = drives.find(drive);
    if (it == drives.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform
