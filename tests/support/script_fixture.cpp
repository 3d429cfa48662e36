// Test helpers for the script reader.
#include "app/main_loop.h"
#include "script/environment.h"
#include "support/script_fixture.h"

#include <fstream>
#include <random>

#include "app/handoff.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/messages.h"
#include "script/reader.h"
#include "script/records.h"
#include "script/settings.h"
#include "script/substitution.h"

namespace script_support {

// Runs script files through the real loader in a temporary directory and turns the result into
// text for comparison. A ScriptSandbox installs its host, resets the records and makes its
// directory the current one; load writes a script there, and load_file reads it and catches a
// fatal exit. The describe functions then walk the linked lists in script::records. The host
// pointer and the current directory belong to the whole process, so sandboxes must not overlap.
ScriptSandbox::ScriptSandbox(bool color) {
    host.colors = color;
    platform::set_host(&host);
    app::reset_state();
    environment({});
    screen::init_video("");

    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        dir_ = base / ("corvalis-script-" + std::to_string(random()));
        if (std::filesystem::create_directory(dir_)) break;
    }
    // Read before the change of directory, since the destructor has to return there.
    previous_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
}

ScriptSandbox::~ScriptSandbox() {
    std::error_code error;
    // The directory is left before it is deleted, as some systems refuse to remove a current
    // directory. The error_code forms keep a failed cleanup from throwing out of the destructor.
    std::filesystem::current_path(previous_dir_, error);
    std::filesystem::remove_all(dir_, error);
    platform::set_host(nullptr);
}

std::string ScriptSandbox::write(const std::string& name, std::string_view bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    // Binary mode keeps line ends and control bytes exactly as the test gave them.
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return name;
}

std::string ScriptSandbox::absolute(const std::string& name) const { return (dir_ / name).string(); }

void ScriptSandbox::environment(std::vector<std::string> entries) {
    script::environment.entries = std::move(entries);
    // Set even when there are no entries, so an empty list is still marked as a found environment.
    script::environment.found = true;
}

LoadOutcome ScriptSandbox::load(std::string_view text, const std::string& name) {
    write(name, text);
    return load_file(name);
}

LoadOutcome ScriptSandbox::load_file(const std::string& name) {
    LoadOutcome outcome;
    // Cleared so that the report holds the text of this load alone. When the load does not end the
    // process, ended stays false and report stays empty.
    host.error_output.clear();
    try {
        script::load_main_script(name.c_str());
    } catch (const platform::ProcessEnded& e) {
        outcome.ended = true;
        outcome.code = e.code;
        outcome.report = host.error_output;
    }
    return outcome;
}

namespace {

void describe_commands(std::string& out, const script::CommandLine* line, const char* lead) {
    for (; line; line = line->next) (out += lead).append(line->text) += "\n";
}

}  // namespace

std::string describe_menus() {
    std::string out;
    for (const script::Menu* m = script::records.first_menu; m; m = m->next) {
        (out += "%").append(m->title);
        // A menu titled Main at 255,255 with palette 0 gives the line "%Main @255,255 p0".
        out += " @" + std::to_string(m->column) + "," + std::to_string(m->row) + " p" +
               std::to_string(m->palette) + "\n";
        for (const script::MenuItem* i = m->first_item; i; i = i->next) {
            (out += " " + std::to_string(i->number) + " ").append(i->text) += "\n";
            describe_commands(out, i->commands, "  > ");
        }
    }
    return out;
}

std::string describe_keys() {
    std::string out;
    for (int slot = 0; slot < script::key_slots; ++slot) {
        const script::MenuItem* k = script::records.key_table[size_t(slot)];
        // Empty slots leave no line, and the others keep their table index: with slots 1 and 3
        // filled, the lines start "1: " and "3: ".
        if (!k) continue;
        (out += std::to_string(slot) + ": ").append(k->text);
        out += " (" + std::to_string(k->number) + "," + std::to_string(k->text_length) + ")";
        for (const script::CommandLine* c = k->commands; c; c = c->next)
            (out += " > ").append(c->text);
        out += "\n";
    }
    return out;
}

std::string describe_boxes() {
    std::string out;
    for (const script::DisplayBox* b = script::records.first_display_box; b; b = b->next) {
        out += "box " + std::to_string(b->column) + "," + std::to_string(b->row) + " p" +
               std::to_string(b->palette);
        for (const script::CommandLine* c = b->lines; c; c = c->next)
            (out += " > ").append(c->text);
        out += "\n";
    }
    return out;
}

std::string report_for(script::Message reason, const std::string& file, unsigned line) {
    std::string report =
        script::message(script::Message::BANNER) + "\n\n" + script::message(reason);
    // The line number is written only beneath a file; given without one it is ignored.
    if (!file.empty()) {
        report += "\n  " + script::message(script::Message::FILE_LABEL) + " - " + file;
        if (line != 0)
            report += "\n  " + script::message(script::Message::LINE_LABEL) + " - " +
                      std::to_string(line);
    }
    return report + "\n\n";
}

}  // namespace script_support
