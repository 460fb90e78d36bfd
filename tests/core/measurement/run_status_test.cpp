#include "core/measurement/run_status.h"

#include <gtest/gtest.h>

namespace {

TEST(runStatusText, SaysWhatTheRunningTestWaitsForOrHowFarItIs)
{
    struct Case
    {
        const char* what;
        AcqMode mode;
        int32_t limit;
        bool waiting;
        int32_t count;
        int32_t repetitionsDone;
        const char* expected;
    };
    const Case cases[] = {
        {"before the start force", AcqMode::Timed, 5000, true, 0, 0,
         "Waiting for the start force of 20 N"},
        {"a timed recording under way", AcqMode::Timed, 5000, false, 3240, 0,
         "Recording: 3.2 s of 5 s"},
        {"a limit past the buffer ends at 61 s", AcqMode::Timed, 90000, false, 61000, 0,
         "Recording: 61.0 s of 61 s"},
        {"the second repetition", AcqMode::Repetitions, 5, false, 2400, 1, "Repetition 2 of 5"},
        {"all repetitions done", AcqMode::Repetitions, 5, false, 9000, 5, "Repetition 5 of 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AcqRun run;
        run.mode = c.mode;
        run.limit = c.limit;
        run.startMode = 1;
        run.startThreshold = 20;
        run.waitingForStart = c.waiting ? 1 : 0;
        run.count = c.count;
        EXPECT_EQ(runStatusText(run, c.repetitionsDone), c.expected);
    }
}

} // namespace
