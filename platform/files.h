// Files read through the platform: a file opened for reading and read forward, in pieces into
// a buffer of the reader's own or a byte at a time. A read first looks at the endings, so
// that a file without end (a device, a FIFO) cannot hold off a hang-up or SIGTERM, and a read
// that a signal interrupted (a resize while a pipe is read) is taken up again. The script
// reader, the backdrop and the resumed start's hand-off file read through here.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

class InputFile {
public:
    // How the file is read: into the reader's own buffer (the file keeps none), or a byte at a
    // time through a buffer of the file's.
    enum class Reads { PIECES, BYTES };

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(); }

    // False when the file cannot be opened. An opening that a signal cut short (a FIFO
    // waiting for its writer) may be an ending, which ends the process here.
    bool open(const std::string& name, Reads reads);
    bool is_open() const { return file_ != nullptr; }
    void close();

    // Up to `room` bytes into `buffer`: the bytes read, 0 at the end of the file or when a
    // read fails (failed() tells which).
    size_t read(char* buffer, size_t room);
    // The next byte, or EOF at the end of the file or when a read fails.
    int get();
    // The end of the file was met; a read failed (a directory opens but cannot be read).
    bool ended() const { return file_ && std::feof(file_); }
    bool failed() const { return file_ && std::ferror(file_); }

private:
    std::FILE* file_ = nullptr;
};

}  // namespace platform
