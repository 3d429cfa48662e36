// session_probe: measures a whole text-mode program in a real pseudo-terminal, the way a
// user meets it. Used by the scripts in bench/; built by them from this file and the
// end-to-end harness.
//
//   session_probe first  [options] -- PROGRAM ARGS...   time to the first screen, bytes, peak memory
//   session_probe round  [options] -- PROGRAM ARGS...   one highlight move, then Enter to the menu back
//   session_probe idle   [options] -- PROGRAM ARGS...   CPU used while the menu waits
//   session_probe sessions [options] -- PROGRAM ARGS... many sessions at once: memory, idle
//                                                         CPU and wake-ups, a key, the ending
//   session_probe resize [options] -- PROGRAM ARGS...   the screen drawn again after a resize
//   session_probe hang                                  a directory that never answers: prints
//                                                         its URI, holds until ended
//
// Options: --size CxR, --env NAME=VALUE (repeatable), --dir PATH, --marker TEXT (shown when
// the screen is up), --runs N, --quiet MS (no output for this long ends a screen),
// --seconds N (idle), --count N (sessions), --handoff PREFIX (sessions: session i gets
// t=PREFIXi.tmp, and no hand-off file of that name may be left at the end), --transcript FILE
// (first: the bytes of the first screen of the last run are written to FILE), --to CxR
// (resize: the terminal goes from --size to this size and back, once a run; what is measured
// is the way there).
//
// sessions, held in a state: --step S (repeatable) is sent to every session once all show the
// first screen, in order, a short pause after each: a key name (Enter, Escape, Down, Up, ...),
// text:CHARS (typed) or size:CxR (the terminal resized); --state TEXT is what every session
// shows once it is in the state (--state-wait N seconds at most, 60 unless said); --answer S
// (Down unless said) is the one input each must answer afterwards.
//
// A screen counts as presented at the last byte of the burst in which the marker appeared;
// the quiet time that proves the burst has ended is not counted.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/e2e/terminal_harness.h"
#include "tests/support/hanging_listener.h"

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
    int count = 1000;
    std::string handoff;
    std::string transcript;
    int to_columns = 132;
    int to_rows = 43;
    std::vector<std::string> steps;
    std::string state;
    int state_wait = 60;
    std::string answer = "Down";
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
        } else if (a == "--count") {
            o.count = std::atoi(value("--count").c_str());
        } else if (a == "--handoff") {
            o.handoff = value("--handoff");
        } else if (a == "--transcript") {
            o.transcript = value("--transcript");
        } else if (a == "--step") {
            o.steps.push_back(value("--step"));
        } else if (a == "--state") {
            o.state = value("--state");
        } else if (a == "--state-wait") {
            o.state_wait = std::atoi(value("--state-wait").c_str());
        } else if (a == "--answer") {
            o.answer = value("--answer");
        } else if (a == "--to") {
            const std::string v = value("--to");
            if (std::sscanf(v.c_str(), "%dx%d", &o.to_columns, &o.to_rows) != 2) fail("bad --to");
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
    std::vector<double> cpu, faults;
    for (int run = 0; run < o.runs; ++run) {
        Session s(o);
        if (!s.screen_up(o, o.marker)) {
            s.dump();
            fail("the first screen never showed \"" + o.marker + "\"");
        }
        times.push_back(ms(s.term.last_output() - s.started));
        bytes_min = std::min(bytes_min, s.term.bytes_received());
        bytes_max = std::max(bytes_max, s.term.bytes_received());
        if (!o.transcript.empty() && run == o.runs - 1) {
            std::ofstream out(o.transcript, std::ios::binary);
            out << s.term.transcript();
            if (!out) fail("cannot write " + o.transcript);
        }
        s.end();
        peak = std::max(peak, s.term.peak_memory_kib());
        cpu.push_back(s.term.cpu_ms());
        faults.push_back(double(s.term.minor_faults()));
    }
    std::printf("time_ms_median=%.2f\ntime_ms_min=%.2f\nbytes=%llu\nbytes_max=%llu\npeak_kib=%ld\n",
                median(times), *std::min_element(times.begin(), times.end()),
                (unsigned long long)bytes_min, (unsigned long long)bytes_max, peak);
    std::printf("cpu_ms_median=%.2f\nminor_faults=%.0f\n", median(cpu), median(faults));
    return 0;
}

// The program up at --size; then, each run, the terminal takes the size --to and the time to
// the last byte of the screen drawn again is taken with its bytes (and the time less the
// quiet time the program waits for a dragged window to rest), then back to --size unmeasured.
int resize_rebuild(const Options& o) {
    Session s(o);
    if (!s.screen_up(o, o.marker)) {
        s.dump();
        fail("the first screen never showed \"" + o.marker + "\"");
    }
    std::vector<double> times;
    uint64_t bytes_min = UINT64_MAX, bytes_max = 0;
    for (int run = 0; run < o.runs; ++run) {
        const uint64_t before = s.term.bytes_received();
        const auto resized = Clock::now();
        s.term.resize(o.to_columns, o.to_rows);
        if (!s.term.wait_until([&] { return s.term.bytes_received() > before; }, Millis{5000}))
            fail("nothing came back after a resize");
        s.term.wait_quiet(Millis{o.quiet_ms});
        if (!s.term.contains(o.marker)) {
            s.dump();
            fail("the screen drawn again does not show \"" + o.marker + "\"");
        }
        times.push_back(ms(s.term.last_output() - resized));
        const uint64_t bytes = s.term.bytes_received() - before;
        bytes_min = std::min(bytes_min, bytes);
        bytes_max = std::max(bytes_max, bytes);
        s.term.resize(o.columns, o.rows);
        s.term.wait_until([&] { return s.term.bytes_received() > before + bytes; }, Millis{5000});
        s.term.wait_quiet(Millis{o.quiet_ms});
    }
    s.end();
    const double quiet = 100;  // platform::resize_quiet_ms
    std::printf("rebuild_ms_median=%.2f\nrebuild_ms_min=%.2f\nafter_quiet_ms_median=%.2f\n"
                "bytes=%llu\nbytes_max=%llu\n",
                median(times), *std::min_element(times.begin(), times.end()),
                median(times) - quiet, (unsigned long long)bytes_min,
                (unsigned long long)bytes_max);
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


// A figure of /proc/PID/smaps_rollup in kB ("Pss", "Rss"), or -1.
long rollup_kb(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    const std::string key = name + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return -1;
}

// /proc/PID/schedstat: nanoseconds on a CPU and the number of times the process was run
// (each wake-up runs it at least once).
struct Sched {
    unsigned long long cpu_ns = 0;
    unsigned long long runs = 0;
};
Sched schedstat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    Sched s;
    unsigned long long waited = 0;
    in >> s.cpu_ns >> waited >> s.runs;
    return s;
}

// The voluntary and involuntary context switches of /proc/PID/status: each wake-up ends in a
// voluntary one (the process sleeps again); an involuntary one is a preemption while it ran.
struct Switches {
    long voluntary = 0;
    long involuntary = 0;
};
Switches switches(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    Switches s;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) s.voluntary = std::atol(line.c_str() + 24);
        if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            s.involuntary = std::atol(line.c_str() + 27);
    }
    return s;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// One input sent to a session: a named key, typed text or a new terminal size.
void send_step(Terminal& t, const std::string& step) {
    static const std::map<std::string, Key> keys = {
        {"Enter", Key::Enter}, {"Tab", Key::Tab}, {"Backspace", Key::Backspace},
        {"Escape", Key::Escape}, {"Up", Key::Up}, {"Down", Key::Down}, {"Left", Key::Left},
        {"Right", Key::Right}, {"Home", Key::Home}, {"End", Key::End}, {"F1", Key::F1},
        {"F10", Key::F10},
    };
    if (step.rfind("text:", 0) == 0) return t.type(step.substr(5));
    if (step.rfind("size:", 0) == 0) {
        int columns = 0, rows = 0;
        if (std::sscanf(step.c_str() + 5, "%dx%d", &columns, &rows) != 2) fail("bad " + step);
        return t.resize(columns, rows);
    }
    const auto k = keys.find(step);
    if (k == keys.end()) fail("unknown step " + step);
    t.press(k->second);
}

// Milliseconds of the wall clock since the epoch: minute boundaries are its multiples of
// 60,000 (local minutes begin with UTC's where the zone is whole minutes off it).
int64_t wall_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
constexpr int64_t minute_ms = 60000;

// Bytes that reach a session within this long after a minute boundary belong to the turn of
// the minute; any others were written between boundaries.
constexpr int64_t turn_window_ms = 1000;

// Output that came from a session, stamped with the wall clock when the probe's wait saw it.
struct Arrival {
    size_t session;
    int64_t at_ms;
    uint64_t bytes;
};

// Reads every session's output for `seconds`, waiting on all of them in one poll, so that
// what each sends is stamped when it arrives (within one pass over the readable ones).
std::vector<Arrival> hold(std::vector<std::unique_ptr<Terminal>>& terms, double seconds) {
    std::vector<Arrival> arrivals;
    std::vector<pollfd> fds(terms.size());
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(duration<double>(seconds));
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        for (size_t i = 0; i < terms.size(); ++i) fds[i] = {terms[i]->output_fd(), POLLIN, 0};
        const auto left = std::chrono::duration_cast<Millis>(end - now).count() + 1;
        const int ready = ::poll(fds.data(), fds.size(), int(std::min<long long>(left, 1000)));
        if (ready <= 0) continue;
        const int64_t stamp = wall_ms();
        for (size_t i = 0; i < terms.size(); ++i) {
            if (!fds[i].revents) continue;
            const uint64_t before = terms[i]->bytes_received();
            terms[i]->pump();
            if (terms[i]->bytes_received() > before)
                arrivals.push_back({i, stamp, terms[i]->bytes_received() - before});
        }
    }
    return arrivals;
}

// What the sessions sent while held, against the minute boundaries the hold spanned: the
// bytes outside every turn, and for each boundary how late each session's new minute came.
struct Turns {
    uint64_t between_bytes = 0;   // not within turn_window_ms after a boundary
    uint64_t turn_bytes = 0;
    int boundaries = 0;           // boundaries with a whole turn window inside the hold
    std::vector<double> turned;   // sessions that wrote in each boundary's turn
    std::vector<double> last_ms;  // each boundary: the latest session's first byte after it
    std::vector<double> all_ms;   // every session at every boundary
};
Turns turns(const std::vector<Arrival>& arrivals, size_t sessions, int64_t from_ms,
            int64_t to_ms) {
    Turns t;
    std::map<int64_t, std::vector<double>> first;  // boundary -> first byte of each session
    for (int64_t b = (from_ms / minute_ms + 1) * minute_ms; b + turn_window_ms <= to_ms;
         b += minute_ms)
        first[b] = std::vector<double>(sessions, -1);
    for (const Arrival& a : arrivals) {
        const int64_t boundary = a.at_ms / minute_ms * minute_ms;
        const int64_t late = a.at_ms - boundary;
        if (late >= turn_window_ms) {
            t.between_bytes += a.bytes;
            continue;
        }
        t.turn_bytes += a.bytes;
        auto f = first.find(boundary);
        if (f != first.end() && f->second[a.session] < 0) f->second[a.session] = double(late);
    }
    for (const auto& [boundary, late] : first) {
        ++t.boundaries;
        double last = -1, count = 0;
        for (double l : late) {
            if (l < 0) continue;
            ++count;
            last = std::max(last, l);
            t.all_ms.push_back(l);
        }
        t.turned.push_back(count);
        if (count > 0) t.last_ms.push_back(last);
    }
    return t;
}

// Many sessions of one program at once, each in its own pseudo-terminal: all started, all
// showing the marker, then brought into the state the steps lead to; then memory, then
// `seconds` left alone (CPU, wake-ups, and when each session wrote, against the minute
// boundaries), then the answer input to each (each must answer), then SIGTERM to all (all
// must be gone within a second, and no hand-off file left).
int sessions(const Options& o) {
    if (o.marker.empty()) fail("no --marker");
    // Two descriptors a session.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < rlim_t(2 * o.count + 64)) fail("too few file descriptors for --count");

    Sandbox box;
    const size_t n = size_t(std::max(o.count, 1));
    std::vector<std::unique_ptr<Terminal>> terms;
    std::vector<std::string> handoffs;
    const auto started = Clock::now();
    for (size_t i = 0; i < n; ++i) {
        Launch l{o.argv, o.env, {}, o.dir};
        if (!o.handoff.empty()) {
            // The program writes its hand-off file under the name with "BAT" for the last
            // three letters.
            const std::string name = o.handoff + std::to_string(i);
            l.env_add["t"] = name + ".tmp";
            handoffs.push_back(name + ".tmp");
            handoffs.push_back(name + ".BAT");
        }
        terms.push_back(std::make_unique<Terminal>(o.columns, o.rows));
        terms.back()->start(l, box);
    }

    // Until every session shows the text, or the bound passes: how long it took.
    auto all_show = [&](const std::string& text, int bound_seconds, const char* what) {
        const auto from = Clock::now();
        std::vector<bool> shown(n, false);
        std::vector<uint64_t> seen(n, UINT64_MAX);
        size_t shown_count = 0;
        while (shown_count < n) {
            if (Clock::now() - from > std::chrono::seconds(bound_seconds)) {
                for (size_t i = 0; i < n; ++i)
                    if (!shown[i]) {
                        std::cerr << terms[i]->screen_text() << "---- stderr\n"
                                  << terms[i]->error_output() << "\n";
                        break;
                    }
                fail("only " + std::to_string(shown_count) + " of " + std::to_string(n) +
                     " sessions showed \"" + text + "\" (" + what + ")");
            }
            for (size_t i = 0; i < n; ++i) {
                if (shown[i]) continue;
                Terminal& t = *terms[i];
                t.pump();
                if (t.bytes_received() == seen[i]) continue;
                seen[i] = t.bytes_received();
                if (t.contains(text)) {
                    shown[i] = true;
                    ++shown_count;
                }
            }
            std::this_thread::sleep_for(Millis{5});
        }
    };
    all_show(o.marker, 120, "the first screen");
    const double all_shown_ms = ms(Clock::now() - started);

    auto total_bytes = [&] {
        uint64_t sum = 0;
        for (auto& t : terms) {
            t->pump();
            sum += t->bytes_received();
        }
        return sum;
    };
    // Into the state: each step to every session, then a pause while their answers are read
    // (a lone Escape must stand alone to count as one).
    for (const std::string& step : o.steps) {
        for (auto& t : terms) send_step(*t, step);
        const auto until = Clock::now() + Millis{300};
        while (Clock::now() < until) {
            total_bytes();
            std::this_thread::sleep_for(Millis{20});
        }
    }
    if (!o.state.empty()) all_show(o.state, o.state_wait, "the state");

    // Quiet everywhere: no session sends anything for a second (bounded).
    {
        uint64_t last = total_bytes();
        auto quiet_since = Clock::now();
        const auto bound = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() - quiet_since < std::chrono::seconds(1) && Clock::now() < bound) {
            std::this_thread::sleep_for(Millis{100});
            const uint64_t now = total_bytes();
            if (now != last) {
                last = now;
                quiet_since = Clock::now();
            }
        }
    }

    // Memory with every session up.
    std::vector<double> pss, rss;
    for (auto& t : terms) {
        pss.push_back(double(rollup_kb(t->pid(), "Pss")));
        rss.push_back(double(rollup_kb(t->pid(), "Rss")));
    }
    double pss_total = 0;
    for (double v : pss) pss_total += v;

    // The hold begins 5 to 35 s into a minute, so that a minute boundary falls inside it with
    // room after it for every session's turn.
    while (wall_ms() % minute_ms < 5000 || wall_ms() % minute_ms >= 35000) {
        std::this_thread::sleep_for(Millis{200});
        total_bytes();
    }

    // Left alone; every session's output is read as it comes, so none ever blocks.
    std::vector<Sched> before;
    std::vector<Switches> switches_before;
    for (auto& t : terms) {
        before.push_back(schedstat(t->pid()));
        switches_before.push_back(switches(t->pid()));
    }
    const uint64_t idle_bytes_before = total_bytes();
    const auto idle_start = Clock::now();
    const int64_t hold_from = wall_ms();
    const std::vector<Arrival> arrivals = hold(terms, o.seconds);
    const int64_t hold_to = wall_ms();
    std::vector<Sched> after;
    std::vector<Switches> switches_after;
    for (auto& t : terms) {
        after.push_back(schedstat(t->pid()));
        switches_after.push_back(switches(t->pid()));
    }
    const double idle_seconds = duration<double>(Clock::now() - idle_start).count();
    const uint64_t idle_bytes = total_bytes() - idle_bytes_before;
    const Turns turn = turns(arrivals, n, hold_from, hold_to);
    double cpu_ns = 0;
    std::vector<double> wakes, sleeps, preempted;
    for (size_t i = 0; i < n; ++i) {
        cpu_ns += double(after[i].cpu_ns - before[i].cpu_ns);
        wakes.push_back(double(after[i].runs - before[i].runs));
        sleeps.push_back(double(switches_after[i].voluntary - switches_before[i].voluntary));
        preempted.push_back(double(switches_after[i].involuntary - switches_before[i].involuntary));
    }

    // The answer input to each; each must answer with output.
    std::vector<uint64_t> before_key(n);
    std::vector<Clock::time_point> pressed(n);
    for (size_t i = 0; i < n; ++i) {
        before_key[i] = terms[i]->bytes_received();
        pressed[i] = Clock::now();
        send_step(*terms[i], o.answer);
    }
    std::vector<double> answer_ms(n, -1);
    size_t answered = 0;
    const auto key_bound = Clock::now() + std::chrono::seconds(20);
    while (answered < n && Clock::now() < key_bound) {
        for (size_t i = 0; i < n; ++i) {
            if (answer_ms[i] >= 0) continue;
            terms[i]->pump();
            if (terms[i]->bytes_received() > before_key[i]) {
                answer_ms[i] = ms(terms[i]->last_output() - pressed[i]);
                ++answered;
            }
        }
        std::this_thread::sleep_for(Millis{2});
    }
    std::vector<double> answers;
    for (double a : answer_ms)
        if (a >= 0) answers.push_back(a);

    // The ending: SIGTERM to every session; all gone within a second.
    const auto term_sent = Clock::now();
    for (auto& t : terms) t->signal(SIGTERM);
    size_t gone = 0, gone_in_second = 0;
    std::vector<bool> ended(n, false);
    double last_gone_ms = 0;
    const auto end_bound = term_sent + std::chrono::seconds(10);
    while (gone < n && Clock::now() < end_bound) {
        for (size_t i = 0; i < n; ++i) {
            if (ended[i]) continue;
            terms[i]->pump();
            if (terms[i]->running()) continue;
            ended[i] = true;
            ++gone;
            const double at = ms(Clock::now() - term_sent);
            last_gone_ms = std::max(last_gone_ms, at);
            if (at <= 1000) ++gone_in_second;
        }
        std::this_thread::sleep_for(Millis{1});
    }
    size_t left = 0;
    for (const auto& h : handoffs)
        if (::access(h.c_str(), F_OK) == 0) ++left;

    std::printf("sessions=%zu\nall_shown_ms=%.0f\n", n, all_shown_ms);
    std::printf("pss_kb_median=%.0f\npss_kb_max=%.0f\npss_mb_total=%.1f\nrss_kb_median=%.0f\n",
                median(pss), percentile(pss, 1), pss_total / 1024, median(rss));
    std::printf("idle_seconds=%.1f\nidle_cpu_percent=%.3f\nidle_cpu_ms_total=%.1f\n", idle_seconds,
                cpu_ns / (idle_seconds * 1e9) * 100, cpu_ns / 1e6);
    std::printf("wakes_median=%.0f\nwakes_max=%.0f\nwakes_per_minute_max=%.2f\nidle_bytes=%llu\n",
                median(wakes), percentile(wakes, 1), percentile(wakes, 1) * 60 / idle_seconds,
                (unsigned long long)idle_bytes);
    std::printf("sleeps_median=%.0f\nsleeps_max=%.0f\npreempted_max=%.0f\n", median(sleeps),
                percentile(sleeps, 1), percentile(preempted, 1));
    std::printf("bytes_between_minutes=%llu\nbytes_at_minutes=%llu\nminute_turns=%d\n",
                (unsigned long long)turn.between_bytes, (unsigned long long)turn.turn_bytes,
                turn.boundaries);
    const auto shown = [](const std::vector<double>& v, double p) {
        char text[32] = "-";
        if (!v.empty()) std::snprintf(text, sizeof text, "%.1f", percentile(v, p));
        return std::string(text);
    };
    std::printf("turned_min=%s\nturn_ms_median=%s\nturn_last_ms_median=%s\nturn_last_ms_max=%s\n",
                shown(turn.turned, 0).c_str(), shown(turn.all_ms, 0.5).c_str(),
                shown(turn.last_ms, 0.5).c_str(), shown(turn.last_ms, 1).c_str());
    std::printf("answered=%zu\nanswer_ms_median=%.1f\nanswer_ms_max=%.1f\n", answered,
                median(answers), answers.empty() ? 0.0 : percentile(answers, 1));
    std::printf("gone_within_1s=%zu\nlast_gone_ms=%.0f\nhandoff_left=%zu\n", gone_in_second,
                last_gone_ms, left);
    return answered == n && gone_in_second == n && left == 0 ? 0 : 1;
}

}  // namespace

// Accepts every connection and answers none, until a signal ends the probe.
int hang() {
    support::HangingListener directory;
    if (!directory.listening()) fail("no listener on the loopback");
    std::printf("%s\n", directory.uri().c_str());
    std::fflush(stdout);
    for (;;) ::pause();
}

int main(int argc, char** argv) {
    try {
        if (argc == 2 && std::string(argv[1]) == "hang") return hang();
        const Options o = parse(argc, argv);
        if (o.mode == "first") return first_screen(o);
        if (o.mode == "round") return round_trip(o);
        if (o.mode == "idle") return idle(o);
        if (o.mode == "sessions") return sessions(o);
        if (o.mode == "resize") return resize_rebuild(o);
        fail("unknown mode " + o.mode);
    } catch (const Failure& f) {
        std::cerr << "session_probe: " << f.why << "\n";
        return 2;
    }
}
