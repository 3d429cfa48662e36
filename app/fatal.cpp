// The fatal report, the screen reset before every ending, and the ending itself.
#include "app/fatal.h"

#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "screen/video.h"
#include "script/messages.h"
#include "script/records.h"

namespace app {

using script::Message;

namespace {
ReportForm report_form = ReportForm::BANNER;
Endings endings = Endings::REAL;
}

void set_endings(Endings e) { endings = e; }
bool endings_shown() { return endings == Endings::SHOWN; }

void reset_screen() {
    if (endings_shown()) {
        screen::present();
        return;
    }
    screen::fill_screen(U' ', 0x07);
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

void set_report_form(ReportForm form) { report_form = form; }

std::string fatal_report(Message reason, ReportForm form) {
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
        report += ": " + script::message(reason);
        if (failed_include) report += " (" + l.failed_include + ")";
        return report + "\n";
    }
    std::string report = script::message(Message::BANNER);
    report += "\n\n";
    report += script::message(reason);
    if (l.script_name_set) {
        report += "\n  " + script::message(Message::FILE_LABEL) + " - " +
                  (failed_include ? l.failed_include : l.script_name);
        if (l.line_number != 0 && !failed_include)
            report += "\n  " + script::message(Message::LINE_LABEL) + " - " +
                      std::to_string(l.line_number);
    }
    report += "\n\n";
    return report;
}

void fatal_error(Message reason) {
    reset_screen();
    platform::host().write_error(fatal_report(reason, report_form));
    end_program(1);
}

}  // namespace app
