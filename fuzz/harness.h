#pragma once

// The fuzz harnesses: each runs one input through a parser of outside bytes and everything the
// program does with what it parsed. A fault shows as a crash or a sanitizer report. The fuzz
// targets (built with clang and libFuzzer) and the replay test (every build) call the same
// functions.

#include <cstddef>
#include <cstdint>

// Four control bytes (kind, report interval, cursor positions), then a data file: the load,
// the reports with their spreadsheet, CSV and clipboard texts, the kinematics and the results.
void fuzzDataFile(const uint8_t* data, size_t size);

// A configuration file, then a force or power run prepared from it and fed a short stream.
void fuzzConfiguration(const uint8_t* data, size_t size);

// Nineteen bytes of run parameters (mode, start mode, clamping, repetitions of the stream, limit,
// offset, start threshold, gain; nothing restricted), then the byte stream.
void fuzzDecoder(const uint8_t* data, size_t size);

// A simulator script, then half a second of the plate it describes.
void fuzzSimScript(const uint8_t* data, size_t size);

// One control byte (the rate, a trial, a unit given or not), then another plate's force-time
// export: the reading, its mapping's text read back, the file read again by that mapping, and
// each trial's analysis as the one rule picks it, unasked and asked for each type.
void fuzzForceExport(const uint8_t* data, size_t size);

// Harness names as the corpus folders and the fuzz targets are named.
struct FuzzHarness
{
    const char* name;
    void (*run)(const uint8_t* data, size_t size);
};
// clang-format off
inline constexpr FuzzHarness kFuzzHarnesses[] = {
    {"data_file", fuzzDataFile},
    {"configuration", fuzzConfiguration},
    {"decoder", fuzzDecoder},
    {"sim_script", fuzzSimScript},
    {"force_export", fuzzForceExport},
};
// clang-format on
