#pragma once

// Whole-file reads and writes. A write goes to a temporary file beside the target and is renamed
// over it only once complete, so a failed or interrupted save never destroys the previous file.

#include <string>

[[nodiscard]] bool writeFileAtomically(const std::string& path, const std::string& bytes);

// False when the file cannot be opened or read.
[[nodiscard]] bool readWholeFile(const std::string& path, std::string& bytes);
