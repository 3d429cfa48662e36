// Fuzz target for the script reader and the directive dispatch: the input is written as a
// script file and read through load_main_script on the headless host. A fatal error ends
// the run as the program would end; records are reset before every input. First the file's
// lines are read twice, with the normal read buffer and with one of a single byte: the fast
// path for plain lines and the byte-by-byte cleaning must give the same lines.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/handoff.h"
#include "app/main_loop.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace {

platform::Headless host;
std::filesystem::path work_directory;

void remove_work_directory() {
    std::error_code error;
    std::filesystem::current_path(work_directory.parent_path(), error);
    std::filesystem::remove_all(work_directory, error);
}

// A directory of its own, made the current one so that includes stay inside it; removed
// when the fuzzer ends.
void enter_work_directory() {
    std::random_device random;
    work_directory = std::filesystem::temp_directory_path() /
                     ("corvalis-fuzz-" + std::to_string(random()));
    std::filesystem::create_directories(work_directory);
    std::filesystem::current_path(work_directory);
    std::atexit(remove_work_directory);
    std::ofstream("common.mnu") << "Shared\n shared\n#if_exist common.mnu\n#else\n";
}

void reset(bool color) {
    host.colors = color;
    host.error_output.clear();
    host.keys.clear();
    host.on_idle = [](platform::Headless& h) { h.key(13); };  // dismisses error boxes
    platform::set_host(&host);
    app::reset_state();
    script::environment.entries = {"USER=ANNE", "OS=dos", "EMPTY=", "NAME=common"};
    script::environment.found = true;
    screen::init_video("");
}

// Looks up the menu of every option's commands, as choosing it would.
void find_every_menu() {
    for (script::Menu* m = script::records.first_menu; m; m = m->next)
        for (script::MenuItem* i = m->first_item; i; i = i->next)
            if (i->commands) script::find_menu(i->commands);
}

// Every line of the file as read with a buffer of `size` bytes; comments on or off.
std::vector<std::string> lines_of(const char* name, size_t size, bool comments) {
    app::reset_state();
    script::settings.comments = comments;
    std::vector<std::string> lines;
    script::ScriptFile file;
    file.buffer_size = size;
    if (!file.open(name)) return lines;
    script::ScriptLine line;
    while (script::read_script_line(file, line)) lines.emplace_back(line.text());
    return lines;
}

void expect_same_lines(const char* name, bool comments) {
    const auto normal = lines_of(name, script::read_buffer_size, comments);
    const auto bytewise = lines_of(name, 1, comments);
    if (normal == bytewise) return;
    size_t i = 0;
    while (i < normal.size() && i < bytewise.size() && normal[i] == bytewise[i]) ++i;
    std::fprintf(stderr, "line %zu differs between the read buffers (%zu and %zu lines)\n", i + 1,
                 normal.size(), bytewise.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (enter_work_directory(), true);
    (void)ready;
    {
        std::ofstream out("fuzz.mnu", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    reset(size % 2 == 0);
    expect_same_lines("fuzz.mnu", size % 3 != 0);
    reset(size % 2 == 0);
    try {
        script::load_main_script("fuzz.mnu");
        find_every_menu();
    } catch (const platform::ProcessEnded&) {
        // a fatal error: the program would have ended here
    } catch (const platform::InputExhausted&) {
    }
    return 0;
}
