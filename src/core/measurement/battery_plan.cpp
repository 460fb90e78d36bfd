#include "core/measurement/battery_plan.h"

std::optional<size_t> nextBatteryItem(const Battery& battery, const BatteryProgress& progress)
{
    for (size_t i = 0; i < battery.items.size(); ++i) {
        const int kept = i < progress.kept.size() ? progress.kept[i] : 0;
        const bool skipped = i < progress.skipped.size() && progress.skipped[i];
        if (!skipped && kept < battery.items[i].trials)
            return i;
    }
    return std::nullopt;
}

std::string batteryStepText(const Battery& battery, const ProtocolLibrary& library,
                            const BatteryProgress& progress, size_t item)
{
    if (item >= battery.items.size())
        return {};
    const BatteryItem& b = battery.items[item];
    const Protocol* p = library.protocol(b.protocol);
    const int kept = item < progress.kept.size() ? progress.kept[item] : 0;
    return (p ? p->name : b.protocol) + ", trial " + std::to_string(kept + 1) + " of " +
           std::to_string(b.trials);
}
