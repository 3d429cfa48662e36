// A Latin-1 locale made by the tests themselves: localedef compiles de_DE.ISO-8859-1 into a
// temporary directory that LOCPATH names, so no locale need be installed and no root is
// needed. Made once a test program, removed when it ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace support {

inline constexpr const char* latin1_locale_name = "de_DE.ISO-8859-1";

// The directory for LOCPATH, or empty when localedef could not make the locale.
inline const std::string& latin1_locale_path() {
    static const std::string path = [] {
        char pattern[] = "/tmp/corvalis-locale-XXXXXX";
        if (!::mkdtemp(pattern)) return std::string();
        const std::string dir = pattern;
        const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + dir + "/" +
                                    latin1_locale_name + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
            return std::string();
        }
        static const std::string to_remove = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(to_remove, ignored);
        });
        return dir;
    }();
    return path;
}

}  // namespace support
