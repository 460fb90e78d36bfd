#pragma once

// What the acquire and record commands share: the options that prepare a recording as a test
// start does, and the summary of the finished run.

#include "cli/cli_util.h"
#include "core/measurement/recording.h"
#include "core/model/acq_run.h"
#include "core/model/calibration.h"
#include "core/model/subject.h"
#include "core/model/test_record.h"

#include <set>
#include <string>

struct RecordingSetup
{
    TestStart start;
    Calibration calibration;
    SubjectInfo subject;
    float bodyMass = 0.0f;
    std::string output;
};

// The options read by parseRecordingSetup, to be accepted by the command's CliArgs.
std::set<std::string> recordingOptions();

// Reads --mode, --limit, --start-force, --offset, --gain, --kind, --body-mass, --name and -o.
// The start time is now. False with message on a missing or malformed option.
bool parseRecordingSetup(CliArgs& args, RecordingSetup& setup, std::string& message);

// The run's counters, the peak indices of a timed run and the repetition table.
void printRunSummary(const AcqRun& run, const TestRecord& test, AcqMode mode);
