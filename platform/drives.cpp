// Drives for the disk checks: the current directory's file system (0), the root file system
// (3, C:), the floppy drives /dev/fd0 and /dev/fd1 (1 and 2, A: and B:) while mounted, and
// nothing else. Free space is f_bavail x f_frsize in 64 bits; a drive that cannot be read
// gives no value at all rather than a marker value.
#include "platform/drives.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <string_view>
#include <cstdio>
#include <string>

namespace platform {
namespace {

std::optional<uint64_t> free_bytes(const std::string& path) {
    struct statvfs fs {};
    if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
    return uint64_t(fs.f_bavail) * uint64_t(fs.f_frsize);
}

// /proc/mounts writes blanks, tabs, newlines and backslashes in a path as \ooo.
std::string unescape_mount_field(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
                out += char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                            (field[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string read_mounts() {
    std::string text;
    std::FILE* in = std::fopen("/proc/mounts", "r");
    if (!in) return text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) text.append(chunk, n);
    std::fclose(in);
    return text;
}

// The next blank-separated field of a line from pos on (empty at the end).
std::string_view next_word(std::string_view line, size_t& pos) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    const size_t start = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') ++pos;
    return line.substr(start, pos - start);
}

}  // namespace

std::optional<std::string> mount_point_of(std::string_view device, std::string_view mounts) {
    std::optional<std::string> found;
    size_t pos = 0;
    while (pos < mounts.size()) {
        size_t end = mounts.find('\n', pos);
        if (end == std::string_view::npos) end = mounts.size();
        const std::string_view line = mounts.substr(pos, end - pos);
        size_t at = 0;
        const std::string_view source = next_word(line, at);
        const std::string_view target = next_word(line, at);
        if (!target.empty() && unescape_mount_field(source) == device)
            found = unescape_mount_field(target);  // the last mount over it is the one seen
        pos = end + 1;
    }
    return found;
}

std::optional<uint64_t> drive_free_space(uint8_t drive) {
    switch (drive) {
    case 0:
        return free_bytes(".");
    case 3:
        return free_bytes("/");
    case 1:
    case 2: {
        const auto point = mount_point_of(drive == 1 ? "/dev/fd0" : "/dev/fd1", read_mounts());
        if (!point) return std::nullopt;
        return free_bytes(*point);
    }
    default:
        return std::nullopt;
    }
}

uint8_t count_floppies() {
    unsigned count = 0;
    // An error in the middle of the walk ends it, and the drives counted so far stand.
    DIR* dir = ::opendir("/sys/block");
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() > 2 && name.compare(0, 2, "fd") == 0) ++count;
    }
    ::closedir(dir);
    return uint8_t(count > 255 ? 255 : count);
}

}  // namespace platform
