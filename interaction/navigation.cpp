// Navigation in the shown menu: the lines form a doubly linked list numbered from 1; an
// option is a line with commands. Every walk starts at the top window's highlighted line (or
// the menu's first line when nothing is highlighted yet) and never gives a divider, except
// find_line.
#include "interaction/navigation.h"

#include "interaction/events.h"
#include "screen/windows.h"

namespace interaction {

namespace {

using script::is_option;

const script::Menu* top_menu() {
    const screen::WindowLevel* top = screen::top_level();
    return top ? top->menu : nullptr;
}

script::MenuItem* top_item() {
    screen::WindowLevel* top = screen::top_level();
    return top ? top->item : nullptr;
}

script::MenuItem* start_line() {
    if (script::MenuItem* current = top_item()) return current;
    const script::Menu* menu = top_menu();
    return menu ? menu->first_item : nullptr;
}

}  // namespace

script::MenuItem* find_line(uint8_t number) {
    const script::Menu* menu = top_menu();
    script::MenuItem* line = start_line();
    if (!menu || !line || number > menu->item_count) return top_item();
    while (line->number < number && line->next) line = line->next;
    while (line->number > number && line->previous) line = line->previous;
    return line;
}

script::MenuItem* first_option() {
    const script::Menu* menu = top_menu();
    if (!menu) return nullptr;
    script::MenuItem* line = menu->first_item;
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

bool move_by_event(Event e) {
    switch (e.state) {
    case UP: screen::move_highlight(previous_option()); return true;
    case DOWN: screen::move_highlight(next_option()); return true;
    case FIRST: screen::move_highlight(first_option()); return true;
    case LAST: screen::move_highlight(last_option()); return true;
    case GOTO_ITEM: screen::move_highlight(find_line(e.arg)); return true;
    default: return false;
    }
}

}  // namespace interaction
