// Files read with C stdio: no stream locale to set up, nothing more linked at every start.
#include "platform/files.h"

#include <cerrno>

#include "platform/platform.h"

namespace platform {

bool InputFile::open(const std::string& name, Reads reads) {
    close();
    if (name.empty() || name.find('\0') != std::string::npos) return false;
    file_ = std::fopen(name.c_str(), "rb");
    if (!file_) {
        host().check_endings();
        return false;
    }
    // A reader with a buffer of its own needs none in the stream.
    if (reads == Reads::PIECES) std::setvbuf(file_, nullptr, _IONBF, 0);
    return true;
}

void InputFile::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

size_t InputFile::read(char* buffer, size_t room) {
    if (!file_) return 0;
    for (;;) {
        host().check_endings();
        const size_t n = std::fread(buffer, 1, room, file_);
        if (n == 0 && std::ferror(file_) && errno == EINTR) {
            std::clearerr(file_);
            continue;
        }
        if (n > 0 && std::ferror(file_) && errno == EINTR) std::clearerr(file_);
        return n;
    }
}

int InputFile::get() {
    if (!file_) return EOF;
    for (;;) {
        const int c = std::getc(file_);
        if (c != EOF || !std::ferror(file_) || errno != EINTR) return c;
        std::clearerr(file_);
        host().check_endings();
    }
}

}  // namespace platform
