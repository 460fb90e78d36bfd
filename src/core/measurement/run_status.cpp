#include "core/measurement/run_status.h"

#include "core/model/test_record.h"

#include <algorithm>
#include <cstdio>

std::string runStatusText(const AcqRun& run, int32_t repetitionsDone)
{
    char text[96];
    if (run.startMode != 0 && run.waitingForStart != 0) {
        std::snprintf(text, sizeof text, "Waiting for the start force of %d N",
                      static_cast<int>(run.startThreshold));
    } else if (run.mode == AcqMode::Repetitions) {
        const int32_t limit = std::max<int32_t>(run.limit, 1);
        std::snprintf(text, sizeof text, "Repetition %d of %d",
                      static_cast<int>(std::clamp<int32_t>(repetitionsDone + 1, 1, limit)),
                      static_cast<int>(limit));
    } else {
        // The buffer ends the recording at 61 s whatever the limit.
        const int32_t limit = std::clamp<int32_t>(run.limit, 0, kMaxSamples);
        std::snprintf(text, sizeof text, "Recording: %.1f s of %g s",
                      std::min<int32_t>(run.count, limit) / 1000.0, limit / 1000.0);
    }
    return text;
}
