#pragma once

// A file written completely or not at all: the bytes are made in memory, go to a file beside
// it, and that file takes the name only once every byte is on the disk (QSaveFile). A failed or
// interrupted write, a full disk among them, leaves the file that was there as it was, and no
// half file. Any thread, one file per call.

#include <functional>
#include <string>

class QIODevice;

// Writes the file's bytes onto the device (in memory); false, with the reason, on a failure.
using DeviceWriter = std::function<bool(QIODevice& device, std::string& error)>;

// False, with "cannot write PATH: reason", when the file cannot be made, a write fails or the
// finished file cannot take the name.
[[nodiscard]] bool saveFileSafely(const std::string& path, const DeviceWriter& write,
                                  std::string& error);

// "cannot write PATH", with ": reason" when there is one.
[[nodiscard]] std::string writeError(const std::string& path, const std::string& reason);
