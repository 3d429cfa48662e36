// Test helpers for the script reader: a temporary directory of script files, the headless
// host with every record reset, loading through the real loader with the fatal report
// caught, and the built records written out as text that a test compares with a table.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "script/messages.h"

namespace script_support {

// What a load ended with: nothing (the script was read), or the fatal report.
struct LoadOutcome {
    bool ended = false;
    int code = 0;
    std::string report;  // the text on standard error
};

// A temporary directory that is also the current directory while it lives (include names
// are found from the current directory, as the program finds them).
class ScriptSandbox {
public:
    // Colour or monochrome video on the headless host; every record reset; an empty
    // environment unless `environment` is called.
    explicit ScriptSandbox(bool color = true);
    ~ScriptSandbox();
    ScriptSandbox(const ScriptSandbox&) = delete;
    ScriptSandbox& operator=(const ScriptSandbox&) = delete;

    // Writes a file in the directory (and the folders it needs); gives its path relative to
    // the directory.
    std::string write(const std::string& name, std::string_view bytes);
    std::string absolute(const std::string& name) const;

    // The environment %name% references see, as NAME=value entries.
    void environment(std::vector<std::string> entries);

    // Writes `text` as the main script and loads it.
    LoadOutcome load(std::string_view text, const std::string& name = "main.mnu");
    // Loads a file by name (as given on the command line).
    LoadOutcome load_file(const std::string& name);

    platform::Headless host;

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_dir_;
};

// The menus as text, one line each: "%Title @column,row p palette" for a menu,
// " number text" for an item, "  > command" for a command line.
std::string describe_menus();
// The key table: "slot: text (number,text_length) > command | command" for each filled slot.
std::string describe_keys();
// The display boxes: "box column,row p palette > line | line".
std::string describe_boxes();

// The fatal report of a message with a file and a line (0: no line), as fatal_error writes it.
std::string report_for(script::Message reason, const std::string& file = "", unsigned line = 0);

}  // namespace script_support
