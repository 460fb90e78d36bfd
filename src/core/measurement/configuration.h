#pragma once

// The configuration file "tensa42.cfg": the current calibration and the stored settings.

#include "core/model/calibration.h"
#include "core/model/settings.h"

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kConfigFileName = "tensa42.cfg";

struct ConfigLoadResult
{
    bool ok = false;
    // Messages the caller shows, in this order, before the main window opens.
    std::vector<std::string> messages;
};

// Reads the file into settings and calibration; whatever it cannot read keeps its value. A file
// whose offset or gain no plate can have is treated as a foreign one: nothing of it is used.
ConfigLoadResult loadConfiguration(const std::string& path, AppSettings& settings,
                                   Calibration& calibration);

// loadConfiguration on the bytes of a file already read (its first 132 bytes are used).
ConfigLoadResult loadConfigurationBytes(std::string_view bytes, AppSettings& settings,
                                        Calibration& calibration);

// Writes the 132 bytes; replaces the file only once the new one is complete.
[[nodiscard]] bool saveConfiguration(const std::string& path, const AppSettings& settings,
                                     const Calibration& calibration);
