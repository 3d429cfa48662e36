// The fatal report, the screen reset before every ending, and the ending itself.
#include "app/fatal.h"

#include <cstdlib>
#include <string>

#include "app/messages.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/records.h"

namespace app {

void reset_screen() {
    screen::fill_screen(' ', 0x07);
    screen::move_cursor(0, 0);
    screen::restore_cursor();
    screen::hide_pointer();
    screen::present();
    platform::host().restore_terminal();
}

void end_program(int code) {
    // The directory session is released by the exit handler start-up registered, so that
    // a hang-up ending inside the platform releases it too.
    platform::host().end_process(code);
    std::abort();  // end_process never comes back
}

void fatal_error(int index) {
    reset_screen();
    std::string report = message(10);
    report += "\n\n";
    report += message(index);
    if (script::loader.script_name_set) {
        report += "\n  " + message(8) + " - " + script::loader.script_name;
        if (script::loader.line_number != 0)
            report += "\n  " + message(9) + " - " + std::to_string(script::loader.line_number);
    }
    report += "\n\n";
    platform::host().write_error(report);
    end_program(1);
}

}  // namespace app
