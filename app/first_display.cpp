// The first display of a run: the background, the first menu as level 0, the menus a
// return from the calling script reopens, then the top menu active with its highlight.
#include "app/fatal.h"
#include "app/handoff.h"
#include "interaction/boxes.h"
#include "interaction/clock.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/records.h"
#include "script/settings.h"

namespace app {

using script::Message;

void start_menus() {
    screen::hide_cursor();
    interaction::draw_background();

    auto& w = screen::windows;
    w.level = screen::no_window;
    // A menu that is too large or has no choosable line shows its own box first.
    if (!script::records.first_menu ||
        !interaction::open_menu(script::records.first_menu, script::settings.quickselect).opened)
        fatal_error(Message::CANNOT_DISPLAY_SCRIPT);

    // A return from the calling script: reopen the recorded menus (drawn without shadows,
    // which are not on yet), then delete the hand-off file.
    if (!handoff.fresh_start) resume_from_handoff_file();

    w.shadow_active = script::settings.shadow;
    if (w.shadow_active) screen::allocate_shadow_cells();

    screen::draw_menu_window(nullptr);
    screen::move_highlight(screen::top_level()->item);
}

}  // namespace app
