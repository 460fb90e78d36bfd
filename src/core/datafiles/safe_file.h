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

// False when the file cannot be opened or read (errno tells why; EISDIR for a folder).
[[nodiscard]] bool readWholeFile(const std::string& path, std::string& bytes);

// A write past the file-size limit (ulimit -f) would end the process by SIGXFSZ, leaving the
// temporary file behind and the operator without a message; ignored, the write fails with
// EFBIG like any full disk. Called once where each program starts.
void ignoreFileSizeSignal();
