// Navigation in the shown menu: the lines form a doubly linked list numbered from 1; an
// option is a line with commands. Every walk starts at current_item (or the menu's first
// line when nothing is current yet) and never gives a divider, except find_line.
#include "interaction/navigation.h"

#include "interaction/events.h"
#include "screen/windows.h"

namespace interaction {

namespace {

script::MenuItem* start_line() {
    auto& l = script::loader;
    if (l.current_item) return l.current_item;
    return l.current_menu ? l.current_menu->first_item : nullptr;
}

bool is_option(const script::MenuItem* line) { return line && line->commands; }

}  // namespace

script::MenuItem* find_line(uint8_t number) {
    const auto& l = script::loader;
    script::MenuItem* line = start_line();
    if (!l.current_menu || !line || number > l.current_menu->item_count) return l.current_item;
    while (line->number < number && line->next) line = line->next;
    while (line->number > number && line->previous) line = line->previous;
    return line;
}

script::MenuItem* first_option() {
    const auto& l = script::loader;
    if (!l.current_menu) return nullptr;
    script::MenuItem* line = l.current_menu->first_item;
    while (line && !is_option(line)) line = line->next;
    return line;
}

script::MenuItem* last_option() {
    script::MenuItem* line = start_line();
    if (!line) return nullptr;
    while (line->next) line = line->next;
    while (line && !is_option(line)) line = line->previous;
    return line;
}

script::MenuItem* previous_option() {
    script::MenuItem* line = start_line();
    if (line) line = line->previous;
    while (line && !is_option(line)) line = line->previous;
    return line ? line : last_option();
}

script::MenuItem* next_option() {
    script::MenuItem* line = start_line();
    if (line) line = line->next;
    while (line && !is_option(line)) line = line->next;
    return line ? line : first_option();
}

bool move_by_state(uint16_t state, uint8_t state_arg) {
    switch (state) {
    case UP: screen::move_highlight(previous_option()); return true;
    case DOWN: screen::move_highlight(next_option()); return true;
    case FIRST: screen::move_highlight(first_option()); return true;
    case LAST: screen::move_highlight(last_option()); return true;
    case GOTO_ITEM: screen::move_highlight(find_line(state_arg)); return true;
    default: return false;
    }
}

}  // namespace interaction
