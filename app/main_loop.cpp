// Start-up in its fixed order, and the main loop.
#include "app/main_loop.h"

#include <cstdlib>
#include <string_view>

#include "app/fatal.h"
#include "app/handoff.h"
#include "netware/netware.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/reader.h"

namespace app {

void start_up(int argc, char** argv) {
    platform::host().prepare_process();
    platform::host().open_terminal();  // clears the screen
    platform::host().discard_keys();
    netware::client_init();
    netware::start_directory_services();
    std::atexit(netware::stop_directory_services);
    // The display word counts only when the command line holds exactly two arguments.
    screen::init_video(argc == 3 ? std::string_view(argv[2]) : std::string_view());
    screen::init_mouse();
    if (argc < 2) fatal_error(38);
    locate_handoff_name();
    script::load_main_script(argv[1]);
    start_menus();
}

void main_loop_pass() {}

void main_loop() {
    for (;;) main_loop_pass();
}

void run_program(int argc, char** argv) {
    platform::set_host(&platform::real_host());
    start_up(argc, argv);
    main_loop();
}

}  // namespace app
