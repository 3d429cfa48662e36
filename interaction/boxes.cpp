// Windows that wait: opened through the window stack, which gives the reason when one cannot
// open, and waited on through the event wait. Every window opened here for one question is a
// TransientWindow, closed before the function returns or when an ending unwinds through it.
#include "interaction/boxes.h"

#include "interaction/events.h"
#include "interaction/navigation.h"
#include "platform/platform.h"
#include "platform/text.h"
#include "screen/text_box.h"
#include "screen/video.h"
#include "script/messages.h"
#include "script/settings.h"

namespace interaction {

using script::Message;

namespace {

// The report that a box does not fit, which is given up when even it does not fit: reporting
// it once more could only fail the same way.
Outcome report_too_large() {
    screen::TransientWindow box;
    const std::vector<std::string> lines = screen::error_lines(
        script::message(Message::CANNOT_DISPLAY_BOX), script::message(Message::BOX_TOO_LARGE));
    if (box.open_box(lines, 255, 255, script::settings.error_palette) != screen::Refusal::OPENED)
        return std::nullopt;
    const Event e = wait_dismiss();
    close_windows_for(e);
    return e;
}

Opening opening(screen::Refusal result) {
    if (result == screen::Refusal::OPENED) return Opening{true, std::nullopt};
    return Opening{false, report_refusal(result)};
}

}  // namespace

void close_windows_for(Event ended) {
    screen::close_windows(ended.state == ESCAPE ? ended.arg : 1);
}

Outcome show_error_box(std::string_view first, std::string_view second, uint32_t hold_ms) {
    screen::TransientWindow box;
    std::vector<std::string> lines = screen::error_lines(first, second);
    // The last line would be untrue while keys are dropped: it comes once they count. As many
    // blanks as its cells keep the box the size it will have.
    const std::string last = lines.back();
    if (hold_ms > 0) lines.back() = std::string(platform::text_width(last), ' ');
    const Opening opened = open_box(box, lines, 255, 255, script::settings.error_palette);
    if (!opened.opened) return opened.dismissed;
    if (hold_ms > 0) {
        hold_input(hold_ms);
        screen::WindowLevel& level = *screen::top_level();
        level.content.box_lines.back() = last;
        screen::draw_text_box(level);
    }
    const Event e = wait_dismiss();
    close_windows_for(e);
    return e;
}

Outcome report_refusal(screen::Refusal why) {
    using screen::Refusal;
    Message second;
    switch (why) {
    case Refusal::TOO_MANY: second = Message::TOO_MANY_WINDOWS; break;
    case Refusal::MENU_TOO_LARGE: second = Message::MENU_TOO_LARGE; break;
    case Refusal::NO_OPTIONS: second = Message::NO_CHOOSABLE_OPTIONS; break;
    case Refusal::BOX_TOO_LARGE: return report_too_large();
    default: return std::nullopt;
    }
    return show_error_box(script::message(Message::CANNOT_DISPLAY_MENU), script::message(second));
}

Opening open_menu(script::Menu* menu, bool numbered) {
    return opening(screen::open_menu_window(menu, numbered));
}

Opening open_menu(screen::TransientWindow& window, bool numbered) {
    return opening(window.open_menu(numbered));
}

Opening open_box(screen::TransientWindow& window, const std::vector<std::string>& lines,
                 uint8_t column, uint8_t row, uint8_t palette) {
    return opening(window.open_box(lines, column, row, palette));
}

Outcome show_box(const std::vector<std::string>& lines, uint8_t column, uint8_t row,
                 uint8_t palette) {
    screen::TransientWindow box;
    const Opening opened = open_box(box, lines, column, row, palette);
    if (!opened.opened) return opened.dismissed;
    const Event e = wait_dismiss();
    close_windows_for(e);
    return e;
}

Choice run_modal_menu(screen::TransientWindow& window, bool numbered) {
    if (!open_menu(window, numbered).opened) return Choice{0, escape(1)};
    screen::draw_menu_window(nullptr);
    screen::move_highlight(screen::top_level()->item);
    for (;;) {
        Event e = wait_event();
        if (e.state == KEY) e = handle_character(e.arg);
        if (move_by_event(e)) continue;
        switch (e.state) {
        case ESCAPE:
        case CHOOSE:
        case JUMP: {
            const script::MenuItem* current = screen::top_level()->item;
            const Choice choice{current ? current->number : uint8_t(0), e};
            close_windows_for(e);
            return choice;
        }
        default: break;  // BACK does not leave a modal menu
        }
    }
}

void draw_display_boxes() {
    for (const auto* box = script::records.first_display_box; box; box = box->next)
        if (!screen::draw_display_box(*box)) report_too_large();
}

}  // namespace interaction
