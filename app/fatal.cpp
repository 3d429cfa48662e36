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

namespace {
ReportForm report_form = ReportForm::BANNER;
}

void set_report_form(ReportForm form) { report_form = form; }

std::string fatal_report(int index, ReportForm form) {
    const auto& l = script::loader;
    // An include that could not be opened is named without a line: none of it was read.
    const bool failed_include = l.script_name_set && !l.failed_include.empty();
    if (form == ReportForm::LINE) {
        std::string report;
        if (!l.script_name_set) {
            report = "corvalis";
        } else {
            report = l.script_name;
            if (l.line_number != 0) report += ":" + std::to_string(l.line_number);
        }
        report += ": " + message(index);
        if (failed_include) report += " (" + l.failed_include + ")";
        return report + "\n";
    }
    std::string report = message(10);
    report += "\n\n";
    report += message(index);
    if (l.script_name_set) {
        report += "\n  " + message(8) + " - " + (failed_include ? l.failed_include : l.script_name);
        if (l.line_number != 0 && !failed_include)
            report += "\n  " + message(9) + " - " + std::to_string(l.line_number);
    }
    report += "\n\n";
    return report;
}

void fatal_error(int index) {
    reset_screen();
    platform::host().write_error(fatal_report(index, report_form));
    end_program(1);
}

}  // namespace app
