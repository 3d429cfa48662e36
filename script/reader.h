// The script reader: files read line by line into records, in one forward pass. Also the
// lookup of a menu by its label.
#pragma once

#include <climits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "script/records.h"

namespace script {

constexpr char end_mark = char(255);
constexpr size_t line_room = 140;
constexpr size_t read_buffer_size = 3072;
// The longest name of a script or an included file: a Linux path.
constexpr size_t name_room = PATH_MAX - 1;

// One open script file with its own read buffer. Read forward only, never seeked.
struct ScriptFile {
    platform::InputFile file;
    // How much one read takes; set before open. Tests read with one byte to check the
    // line reader across every buffer edge.
    size_t buffer_size = read_buffer_size;
    // buffer_size bytes (at least a byte order mark's three), a stop byte after the filled
    // ones, and room to read a word across it.
    std::unique_ptr<char[]> buffer;
    size_t filled = 0;
    size_t next = 0;
    bool finished = false;  // Ctrl-Z, the end mark or the end of the file was met

    ScriptFile() = default;
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    // Opens the file for reading; false when it cannot be opened or read (a directory).
    bool open(const std::string& name);
    // The next byte, or -1 at the end of the file.
    int get() {
        if (next < filled) return static_cast<unsigned char>(buffer[next++]);
        return fill() ? static_cast<unsigned char>(buffer[next++]) : -1;
    }
    // Reads the next part of the file into the buffer; false at the end of the file.
    bool fill();
    // One read into the buffer, with its stop byte; the bytes read.
    size_t read_some();
};

// One cleaned logical line: in room of its own, or (a line that needed no cleaning but
// its ends) where the read buffer of its file holds it, until the next read from that file.
struct ScriptLine {
    char bytes[line_room];
    const char* start = bytes;
    size_t length = 0;

    ScriptLine() = default;
    ScriptLine(const ScriptLine&) = delete;
    ScriptLine& operator=(const ScriptLine&) = delete;
    std::string_view text() const { return {start, length}; }
};

// Reads and cleans one logical line; false at the end of the file, where no line is
// counted. A directive line is always in the line's own room, so that the directive can
// read on in the same file.
bool read_script_line(ScriptFile& file, ScriptLine& line);
// The same into a string. At the end of the file `line` holds the end mark as its only
// character.
void read_script_line(ScriptFile& file, std::string& line);
bool at_end(const std::string& line);

void add_menu(std::string_view line);
void add_item(std::string_view line);
void add_command(std::string_view line);

// Reads one file from start to end. A file that need not exist and cannot be opened is
// passed over; one that must exist stops with message 1.
void load_script_file(const std::string& name, bool must_exist);
// Opens `name`, or failing that `name` with ".mnu" appended (then `name` keeps it).
bool open_script_file(ScriptFile& file, std::string& name);
// The path that names the file `name` opened, for telling two names of one file apart.
std::string resolved_path(const std::string& name);
// Hands every line of an open file to the handler of its kind, up to the end mark.
void read_script_body(ScriptFile& file);
// Reads the main script and everything it includes.
void load_main_script(const char* name);

// The menu that a '%' line among the commands from `line` on opens, or nullptr (with the
// error box of message 37 when a label names no menu).
Menu* find_menu(const CommandLine* line);

}  // namespace script
