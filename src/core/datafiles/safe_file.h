#pragma once

// Whole-file reads and writes. A write goes to a temporary file beside the target and is renamed
// over it only once complete, so a failed or interrupted save never destroys the previous file.

#include <initializer_list>
#include <string>
#include <string_view>

// The pieces are written one after the other. durable syncs the file to disk before the
// rename; a scratch file that can be made again any time may skip that. On failure errno tells
// why and no temporary file is left.
[[nodiscard]] bool writeFileAtomically(const std::string& path,
                                       std::initializer_list<std::string_view> pieces,
                                       bool durable = true);

[[nodiscard]] inline bool writeFileAtomically(const std::string& path, const std::string& bytes)
{
    return writeFileAtomically(path, {std::string_view(bytes)});
}

// False when the file cannot be opened or read (errno tells why; EISDIR for a folder, EINVAL
// for anything else that is not a regular file). Opened without blocking: a FIFO never holds
// the caller.
[[nodiscard]] bool readWholeFile(const std::string& path, std::string& bytes);

// A read of a file that comes from outside: a regular file only, opened without blocking, and at
// most maxBytes of it, so that a FIFO, a device such as /dev/zero or a huge file never holds or
// fills the caller.
struct FileReadResult
{
    bool ok = false;
    // Why not: "not a regular file but a FIFO", "too large: 1073741824 bytes, and at most
    // 393216 are read", or the system's reason ("No such file or directory").
    std::string reason;
    int error = 0; // errno where the system refused; EISDIR or EINVAL for what is no regular file
};
[[nodiscard]] FileReadResult readRegularFile(const std::string& path, size_t maxBytes,
                                             std::string& bytes);

// What a file that is not a regular one is, for messages: "a FIFO", "a folder", ...
[[nodiscard]] std::string fileTypeName(unsigned mode);

// A write past the file-size limit (ulimit -f) would end the process by SIGXFSZ, leaving the
// temporary file behind and the operator without a message; ignored, the write fails with
// EFBIG like any full disk. Called once where each program starts.
void ignoreFileSizeSignal();
