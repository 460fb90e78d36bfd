#pragma once

// Where an athlete stands in a battery: which protocol comes next, given the trials kept of
// each and the protocols skipped. Plain values: any thread.

#include "core/measurement/protocol.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct BatteryProgress
{
    std::vector<int> kept;     // per item of the battery: trials kept (not redone)
    std::vector<bool> skipped; // per item: the coach went on to the next one

    explicit BatteryProgress(size_t items = 0) : kept(items, 0), skipped(items, false) {}
};

// The first item with trials still to do and not skipped; nothing when the athlete is done.
[[nodiscard]] std::optional<size_t> nextBatteryItem(const Battery& battery,
                                                    const BatteryProgress& progress);

// "Countermovement jump, trial 2 of 3".
[[nodiscard]] std::string batteryStepText(const Battery& battery, const ProtocolLibrary& library,
                                          const BatteryProgress& progress, size_t item);
