// The resume record of the hand-off file read back at a return from `corva`: the recorded
// menus reopened, then the file deleted.
#include "app/handoff.h"

#include <cstdio>
#include <memory>

#include "commands/handoff.h"
#include "interaction/boxes.h"
#include "interaction/navigation.h"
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

// The hand-off file is read with C stdio: no stream locale to set up at every resumed start.
struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using InputFile = std::unique_ptr<std::FILE, CloseFile>;

// Reads the resume record from `in` with the first menu open as the top level.
void read_resume_record(std::FILE* in) {
    int ch;
    while ((ch = std::getc(in)) != EOF && ch != ':') {
        if (ch == '\n') return;  // a first line without the record
    }
    if (ch == EOF) return;
    for (;;) {
        // The record ends before a control byte (a line end among them).
        if ((ch = std::getc(in)) == EOF || control_byte(uint8_t(ch))) return;
        screen::WindowLevel& top = *screen::top_level();
        script::MenuItem* line = interaction::find_line(uint8_t(ch - record_offset));
        if (!script::is_option(line)) return;
        top.item = line;
        screen::draw_menu_window(line);

        if ((ch = std::getc(in)) == EOF) return;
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
        const InputFile in(std::fopen(name.c_str(), "rb"));
        if (!in) return;
        if (script::settings.resume_position) read_resume_record(in.get());
    }
    platform::remove_file(name);
}

}  // namespace app
