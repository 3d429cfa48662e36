// Loading speed of the script reader: generated scripts of 10,000 and 100,000 lines with
// menus, items, commands, directives and conditional sections, read through
// load_main_script. Reports lines per second and the peak resident memory of the process
// (getrusage), with and without sections that ask the host's accounts; and the 1,000 menus of
// the first-screen benchmark. Beside each load, the same script checked as corvalis --check
// checks it (the load with its watcher, then the examination of the records): the goal is a
// check within twice the time of the load.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/check.h"
#include "app/main_loop.h"
#include "platform/headless.h"
#include "screen/video.h"
#include "script/environment.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"

namespace {

// One block of 25 lines, repeated; `n` makes its titles differ. With `identity` one of its
// load-time sections asks for the user's name, which the host's account database answers.
void write_block(std::ofstream& out, int n, bool identity) {
    out << "%Menu " << n << ",10,4,2\n"
        << "Word Processor " << n << "\n"
        << " cd /apps/wp\n"
        << " wp %FILE% --user %USER%\n"
        << "-\n"
        << "Spreadsheet ; with a comment\n"
        << "\tcd /apps/calc\n"
        << " #if_member STAFF\n"
        << " calc --staff\n"
        << " #else\n"
        << " calc\n"
        << " #endif\n"
        << "#if %OS%==DOS\n"
        << "Conditional option\n"
        << " echo \"dos; really\"\n"
        << "#else\n"
        << "Other option\n"
        << " echo other\n"
        << "#endif\n"
        << (identity ? "#if_username !GUEST\n" : "#if %USER%\n")
        << "Sub-menu\n"
        << " %Menu " << n + 1 << "\n"
        << "#endif\n"
        << "#f1=Help\n"
        << " #display\n";
}
constexpr int block_lines = 25;

std::string make_script(int lines, bool identity) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("corvalis-bench-" + std::to_string(lines) + ".mnu");
    std::ofstream out(path);
    out << "#header message=Menu for %USER%\n#shadow\n#cascade\n#palette 3=7,5,1,15,15,5,15\n"
        << "#timer 10\n #exit\n#display,10,5,3\n \"Welcome\"\n";
    int written = 8;
    for (int n = 0; written + block_lines <= lines; ++n, written += block_lines) write_block(out, n, identity);
    for (; written < lines; ++written) out << "Filler " << written << "\n";
    return path.string();
}

// The script of the whole-process first-screen benchmark: a first menu that opens fifteen
// others, then 999 menus of ten options with one command each (22,009 lines).
std::string make_menus_script() {
    const auto path = std::filesystem::temp_directory_path() / "corvalis-bench-menus.mnu";
    std::ofstream out(path);
    out << "%Menu 1\n";
    for (int m = 2; m <= 16; ++m) out << "Open menu " << m << "\n %Menu " << m << "\n";
    for (int m = 2; m <= 1000; ++m) {
        out << "\n%Menu " << m << "\n";
        for (int i = 1; i <= 10; ++i) out << "Item " << i << " of menu " << m << "\n echo " << m << " " << i << "\n";
    }
    return path.string();
}
constexpr int menus_script_lines = 1 + 15 * 2 + 999 * 22;

long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Every record back as a start finds it, with the environment the generated scripts test.
void fresh_start() {
    app::reset_state();
    script::environment.entries = {"USER=ANNE", "OS=dos", "FILE=report.txt"};
    script::environment.found = true;
    screen::init_video("");
}

void load_path(benchmark::State& state, const std::string& path, int lines) {
    platform::Headless host;
    platform::set_host(&host);
    for (auto _ : state) {
        state.PauseTiming();
        fresh_start();
        state.ResumeTiming();
        script::load_main_script(path.c_str());
        benchmark::DoNotOptimize(script::records.first_menu);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
    state.counters["lines_per_second"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["records"] = double(script::records.menu_store.size() +
                                       script::records.item_store.size() +
                                       script::records.command_store.size());
    state.counters["peak_rss_kb"] = double(peak_rss_kb());
    app::reset_state();
    platform::set_host(nullptr);
    std::filesystem::remove(path);
}

// The same, as the check does it.
void check_path(benchmark::State& state, const std::string& path, int lines) {
    platform::Headless host;
    platform::set_host(&host);
    size_t warnings = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh_start();
        state.ResumeTiming();
        warnings = app::examine_script(path).size();
        benchmark::DoNotOptimize(warnings);
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["warnings"] = double(warnings);
    app::reset_state();
    platform::set_host(nullptr);
    std::filesystem::remove(path);
}

void check(benchmark::State& state) {
    const int lines = int(state.range(0));
    check_path(state, make_script(lines, state.range(1) != 0), lines);
}

void load(benchmark::State& state) {
    const int lines = int(state.range(0));
    load_path(state, make_script(lines, state.range(1) != 0), lines);
}

void load_menus(benchmark::State& state) { load_path(state, make_menus_script(), menus_script_lines); }

}  // namespace

// Lines, and whether user-name sections are asked of the host.
static void script_sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"lines", "identity"})
        ->Args({10000, 0})
        ->Args({100000, 0})
        ->Args({10000, 1})
        ->Args({100000, 1})
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(load)->Apply(script_sizes);
// The same scripts checked.
BENCHMARK(check)->Apply(script_sizes);
// The 1,000 menus of the first-screen benchmark.
BENCHMARK(load_menus)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
