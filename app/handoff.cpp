// The resume record of the hand-off file read back at a return from `corva`: the recorded
// menus reopened, then the file deleted.
#include "app/handoff.h"


#include "commands/handoff.h"
#include "interaction/boxes.h"
#include "interaction/navigation.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/reader.h"
#include "script/settings.h"

namespace app {

namespace {

using commands::control_byte;
using commands::highest_choice_code;
using commands::record_offset;

// Reads the resume record from `in` with the first menu open as the top level.
void read_resume_record(platform::InputFile& in) {
    int ch;
    while ((ch = in.get()) != EOF && ch != ':') {
        if (ch == '\n') return;  // a first line without the record
    }
    if (ch == EOF) return;
    for (;;) {
        // The record ends before a control byte (a line end among them).
        if ((ch = in.get()) == EOF || control_byte(uint8_t(ch))) return;
        screen::WindowLevel& top = *screen::top_level();
        script::MenuItem* line = interaction::find_line(uint8_t(ch - record_offset));
        if (!script::is_option(line)) return;
        top.item = line;
        screen::draw_menu_window(line);

        if ((ch = in.get()) == EOF) return;
        const uint8_t code = uint8_t(ch - record_offset);
        if (code > highest_choice_code) return;
        top.choice_code = code;
        script::MenuItem* option = line;
        if (code != screen::chosen_in_menu) {
            // The program writes a choice in the menu or through a key slot; anything else is
            // not a record of it.
            const int slot = code - screen::chosen_by_slot(0);
            if (slot < 0 || slot >= script::key_slots || script::slot_empty(slot)) return;
            option = script::records.key_table[size_t(slot)];
        }
        script::Menu* menu = script::find_menu(option->commands);
        if (!menu || !interaction::open_menu(menu, script::settings.quickselect).opened) return;
    }
}

}  // namespace

void resume_from_handoff_file() {
    std::string name;
    if (!script::get_handoff_name(name)) return;
    {
        platform::InputFile in;
        if (!in.open(name, platform::InputFile::Reads::BYTES)) return;
        if (script::settings.resume_position) read_resume_record(in);
    }
    platform::remove_file(name);
}

}  // namespace app
