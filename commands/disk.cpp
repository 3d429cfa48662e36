// "#space" and "#floppy": an option stopped when a drive lacks free space, and a formatted
// diskette looked for in A: and B: with the drive's name kept as an answer. Free space and
// the required amount are compared in 64 bits, so large disks and large amounts compare
// right. Every box opened here is closed before the command returns.
#include "commands/disk.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "commands/prompts.h"
#include "interaction/boxes.h"
#include "interaction/events.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/fields.h"
#include "script/messages.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace commands {

using script::Message;
namespace {

// Amounts beyond this would overflow when multiplied by 1000.
constexpr uint64_t largest_amount = std::numeric_limits<uint64_t>::max() / 1000;

using interaction::Event;
using interaction::Outcome;

// How a box that stops the option was dismissed: a hot key's JUMP is followed, anything else
// (or no box at all) leaves the option.
Event jump_or_escape(const Outcome& dismissed) {
    return dismissed && dismissed->state == interaction::JUMP ? *dismissed : interaction::escape(1);
}

// A message line with its first printf-style conversion replaced by `value`. The texts are
// replaceable by the script, so they are never handed to printf as a format.
std::string fill_message(const std::string& format, const std::string& value) {
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::string_view("-+ #0123456789.hlLqjzt").find(format[j]) !=
                                        std::string_view::npos)
            ++j;
        if (filled || j >= format.size() ||
            std::string_view("diouxXcsfFeEgGaApn").find(format[j]) == std::string_view::npos) {
            out += format[i];
            continue;
        }
        out += value;
        filled = true;
        i = j;  // the conversion letter
    }
    return std::string(out, 0, platform::prefix_bytes(out, script::text_room - 1));
}

// Drive 1 is A:, 2 B: and so on.
char drive_letter(uint8_t drive) { return char('@' + drive); }


}  // namespace

std::optional<uint64_t> free_space(uint8_t drive) { return platform::host().free_space(drive); }

std::optional<uint8_t> space_drive(std::string_view text) {
    const std::string_view rest = text.substr(script::skip_word(text));
    if (rest.size() < 3 || rest[1] != ':' || rest[2] != ' ') return std::nullopt;
    return uint8_t(uint8_t(rest[0]) & 0x1F);
}

Outcome space_command(std::string_view text) {
    const std::optional<uint8_t> named = space_drive(text);
    if (!named) {
        interaction::show_error_box(script::message(Message::INVALID_DRIVE),
                                    script::message(Message::CANNOT_SEARCH_DRIVE));
        return interaction::escape(1);
    }
    const uint8_t drive = *named;
    const std::string_view rest = text.substr(script::skip_word(text));
    size_t pos = 3;
    while (pos < rest.size() && rest[pos] == ' ') ++pos;
    // The amount in K of 1000 bytes; one too large to compare is kept as its digits and
    // can never be met.
    uint64_t amount = 0;
    std::string digits;
    bool too_large = false;
    for (; pos < rest.size(); ++pos) {
        const char c = rest[pos];
        if (c == ',' || c == '.') continue;
        if (c < '0' || c > '9') break;
        if (!digits.empty() || c != '0') digits += c;
        if (!too_large) {
            amount = amount * 10 + uint64_t(c - '0');
            too_large = amount > largest_amount;
        }
    }

    const std::optional<uint64_t> free = free_space(drive);
    // A drive that cannot be read meets every requirement.
    if (!free || (!too_large && *free >= amount * 1000)) return std::nullopt;

    const std::string first = fill_message(script::message(Message::SPACE_REQUIRED),
                                           too_large ? digits : std::to_string(amount));
    const std::string second =
        fill_message(script::message(Message::SPACE_ON_DRIVE), std::string(1, drive_letter(drive)));
    interaction::show_error_box(first, second);
    // Even a hot key at this box only ends the option.
    return interaction::escape(1);
}

Outcome floppy_command(std::string_view text) {
    const uint8_t palette = screen::top_palette();
    const std::vector<std::string> request = {
        script::message(Message::DISKETTE_REQUIRED), "",
        script::message(Message::INSERT_DISKETTE),   "",
        script::message(Message::PRESS_WHEN_READY),  script::message(Message::OR_ESCAPE)};
    Event left;
    {
        screen::TransientWindow box;
        const interaction::Opening opened = interaction::open_box(box, request, 255, 255, palette);
        // A box that did not fit has shown why: nothing to wait on or close.
        if (!opened.opened) return jump_or_escape(opened.dismissed);
        left = interaction::wait_dismiss();
        interaction::close_windows_for(left);
        if (left.state == interaction::ESCAPE || left.state == interaction::JUMP) return left;
    }

    std::string token = answer_token(text);

    // Only A: and B: are searched, however many fd devices there are.
    const uint8_t drives = std::min<uint8_t>(platform::host().floppy_count(), 2);
    uint8_t found = 0;
    {
        screen::TransientWindow looking;
        const interaction::Opening shown =
            interaction::open_box(looking,
                                  {script::message(Message::LOOKING_FOR_DISKETTE), "",
                                   script::message(Message::PLEASE_WAIT)},
                                  255, 255, palette);
        if (shown.dismissed) left = *shown.dismissed;  // the report that it does not fit
        if (shown.opened) screen::present();
        for (uint8_t drive = 1; drive <= drives; ++drive) {
            if (free_space(drive)) {
                found = drive;
                break;
            }
        }
    }

    if (found == 0)
        return jump_or_escape(
            interaction::show_error_box(script::message(Message::NO_DISKETTE_FOUND),
                                        script::message(Message::DISKETTE_ABORTED)));
    script::answers.add(std::move(token), std::string(1, drive_letter(found)) + ":", false);
    return left;
}

}  // namespace commands
