// session_probe: measures a whole text-mode program in a real pseudo-terminal, the way a
// user meets it. Used by the scripts in bench/; built by them from this file and the
// end-to-end harness.
//
//   session_probe first  [options] -- PROGRAM ARGS...   time to the first screen, bytes, peak memory
//   session_probe round  [options] -- PROGRAM ARGS...   one highlight move, then Enter to the menu back
//   session_probe idle   [options] -- PROGRAM ARGS...   CPU used while the menu waits
//
// Options: --size CxR, --env NAME=VALUE (repeatable), --dir PATH, --marker TEXT (shown when
// the screen is up), --runs N, --quiet MS (no output for this long ends a screen),
// --seconds N (idle).
//
// A screen counts as presented at the last byte of the burst in which the marker appeared;
// the quiet time that proves the burst has ended is not counted.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/e2e/terminal_harness.h"

namespace {

using namespace e2e;
using std::chrono::duration;

struct Options {
    std::string mode;
    int columns = 80;
    int rows = 25;
    std::map<std::string, std::string> env;
    std::string dir;
    std::string marker;
    int runs = 10;
    int quiet_ms = 250;
    int seconds = 10;
    std::vector<std::string> argv;
};

// Thrown rather than exiting, so that the sandbox and the program under test are cleaned up.
struct Failure {
    std::string why;
};

[[noreturn]] void fail(const std::string& why) { throw Failure{why}; }

Options parse(int argc, char** argv) {
    if (argc < 2) fail("usage: session_probe first|round|idle [options] -- PROGRAM ARGS...");
    Options o;
    o.mode = argv[1];
    int i = 2;
    auto value = [&](const char* name) -> std::string {
        if (i + 1 >= argc) fail(std::string("missing value for ") + name);
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            for (++i; i < argc; ++i) o.argv.push_back(argv[i]);
            break;
        } else if (a == "--size") {
            const std::string v = value("--size");
            if (std::sscanf(v.c_str(), "%dx%d", &o.columns, &o.rows) != 2) fail("bad --size");
        } else if (a == "--env") {
            const std::string v = value("--env");
            const auto eq = v.find('=');
            if (eq == std::string::npos) fail("bad --env");
            o.env[v.substr(0, eq)] = v.substr(eq + 1);
        } else if (a == "--dir") {
            o.dir = value("--dir");
        } else if (a == "--marker") {
            o.marker = value("--marker");
        } else if (a == "--runs") {
            o.runs = std::atoi(value("--runs").c_str());
        } else if (a == "--quiet") {
            o.quiet_ms = std::atoi(value("--quiet").c_str());
        } else if (a == "--seconds") {
            o.seconds = std::atoi(value("--seconds").c_str());
        } else {
            fail("unknown option " + a);
        }
    }
    if (o.argv.empty()) fail("no program");
    if (o.marker.empty() && o.mode != "idle") fail("no --marker");
    return o;
}

double ms(Clock::duration d) { return duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Session {
    Sandbox box;
    Terminal term;
    Clock::time_point started;
    Session(const Options& o) : term(o.columns, o.rows) {
        Launch l{o.argv, o.env, {}, o.dir};
        started = Clock::now();
        term.start(l, box);
    }
    // Waits for the marker and the end of the burst; false when it never came.
    bool screen_up(const Options& o, std::string_view marker) {
        if (!term.wait_for_text(marker, Millis{20000})) return false;
        return term.wait_quiet(Millis{o.quiet_ms}, Millis{20000});
    }
    void end() {
        if (term.running()) term.signal(SIGTERM);
        if (!term.wait_exit(Millis{5000})) {
            term.signal(SIGKILL);
            term.wait_exit(Millis{5000});
        }
    }
    void dump() {
        std::cerr << term.screen_text() << "---- stderr\n" << term.error_output() << "\n";
    }
};

int first_screen(const Options& o) {
    std::vector<double> times;
    uint64_t bytes_min = UINT64_MAX, bytes_max = 0;
    long peak = 0;
    for (int run = 0; run < o.runs; ++run) {
        Session s(o);
        if (!s.screen_up(o, o.marker)) {
            s.dump();
            fail("the first screen never showed \"" + o.marker + "\"");
        }
        times.push_back(ms(s.term.last_output() - s.started));
        bytes_min = std::min(bytes_min, s.term.bytes_received());
        bytes_max = std::max(bytes_max, s.term.bytes_received());
        s.end();
        peak = std::max(peak, s.term.peak_memory_kib());
    }
    std::printf("time_ms_median=%.2f\ntime_ms_min=%.2f\nbytes=%llu\nbytes_max=%llu\npeak_kib=%ld\n",
                median(times), *std::min_element(times.begin(), times.end()),
                (unsigned long long)bytes_min, (unsigned long long)bytes_max, peak);
    return 0;
}

int round_trip(const Options& o) {
    Session s(o);
    if (!s.screen_up(o, o.marker)) {
        s.dump();
        fail("the first screen never showed \"" + o.marker + "\"");
    }
    std::vector<double> move_ms, move_bytes, round_ms, round_bytes;
    for (int run = 0; run < o.runs; ++run) {
        // One highlight move.
        uint64_t before = s.term.bytes_received();
        auto pressed = Clock::now();
        s.term.press(Key::Down);
        if (!s.term.wait_until([&] { return s.term.bytes_received() > before; }, Millis{5000}))
            fail("nothing came back for a highlight move");
        s.term.wait_quiet(Millis{o.quiet_ms});
        move_ms.push_back(ms(s.term.last_output() - pressed));
        move_bytes.push_back(double(s.term.bytes_received() - before));

        // Enter: the option runs and the menu comes back. The screen is left first (the
        // marker goes), then the menu is drawn again.
        before = s.term.bytes_received();
        pressed = Clock::now();
        s.term.press(Key::Enter);
        s.term.wait_until([&] { return !s.term.contains(o.marker); }, Millis{5000});
        if (!s.screen_up(o, o.marker)) {
            s.dump();
            fail("the menu never came back");
        }
        round_ms.push_back(ms(s.term.last_output() - pressed));
        round_bytes.push_back(double(s.term.bytes_received() - before));
    }
    s.end();
    std::printf("move_ms_median=%.2f\nmove_bytes_median=%.0f\nmove_bytes_max=%.0f\n"
                "round_ms_median=%.2f\nround_bytes_median=%.0f\n",
                median(move_ms), median(move_bytes),
                *std::max_element(move_bytes.begin(), move_bytes.end()), median(round_ms),
                median(round_bytes));
    return 0;
}

// utime + stime of a process in clock ticks, from /proc.
long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Fields after the name start at 3 (state); utime is 14, stime 15.
    for (int n = 3; n <= 15 && rest >> field; ++n) {
        if (n == 14) utime = std::atol(field.c_str());
        if (n == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

int idle(const Options& o) {
    Session s(o);
    if (!o.marker.empty() && !s.screen_up(o, o.marker)) {
        s.dump();
        fail("the first screen never showed \"" + o.marker + "\"");
    }
    if (o.marker.empty()) s.term.wait_quiet(Millis{o.quiet_ms});
    const long before = cpu_ticks(s.term.pid());
    const uint64_t bytes_before = s.term.bytes_received();
    const auto t0 = Clock::now();
    // The program is left alone; we keep reading its output so it never blocks on us.
    while (Clock::now() - t0 < std::chrono::seconds(o.seconds)) s.term.pump(Millis{200});
    const long after = cpu_ticks(s.term.pid());
    const double tick_ms = 1000.0 / double(::sysconf(_SC_CLK_TCK));
    std::printf("idle_seconds=%d\nidle_cpu_ms=%.1f\nidle_bytes=%llu\n", o.seconds,
                double(after - before) * tick_ms,
                (unsigned long long)(s.term.bytes_received() - bytes_before));
    s.end();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        if (o.mode == "first") return first_screen(o);
        if (o.mode == "round") return round_trip(o);
        if (o.mode == "idle") return idle(o);
        fail("unknown mode " + o.mode);
    } catch (const Failure& f) {
        std::cerr << "session_probe: " << f.why << "\n";
        return 2;
    }
}
