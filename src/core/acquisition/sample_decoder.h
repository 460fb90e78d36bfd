#pragma once

// Turns the plate's byte stream into readings and applies each reading to the current run.
//
// Threads: attachRun is called by whoever opens the link, before the reader thread starts;
// feedByte and processReading run only on the reader thread afterwards.

#include "core/model/acq_run.h"
#include "core/model/calibration.h"
#include "core/model/test_record.h"

#include <array>
#include <cstddef>
#include <cstdint>

class SampleDecoder
{
  public:
    // The test receives peaks and repetitions; the calibration's gain turns counts into
    // newtons for the start threshold and the repetition table.
    SampleDecoder(TestRecord& test, const Calibration& calibration)
        : test_(test), calibration_(calibration)
    {
    }

    void attachRun(AcqRun& run);
    AcqRun* currentRun() const { return run_; }

    void feedByte(uint8_t byte)
    {
        if ((byte & 0xC0) == (pairPosition_ == 0 ? 0x00 : 0x40)) {
            pairPayload_[pairPosition_] = byte & 0x3F;
            if (++pairPosition_ == 2) {
                pairPosition_ = 0;
                processReading(pairPayload_[0] * 64 + pairPayload_[1]);
            }
        } else {
            pairPosition_ = 0;
        }
    }

    void feedBytes(const uint8_t* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            feedByte(bytes[i]);
    }

    void processReading(int32_t value);

  private:
    void apply(AcqRun& run, int32_t v);
    void storeSample(AcqRun& run, int32_t v);
    void processTimed(AcqRun& run, int32_t v);
    void processRepetitions(AcqRun& run, int32_t v);

    TestRecord& test_;
    const Calibration& calibration_;
    AcqRun* run_ = nullptr;

    int pairPosition_ = 0;
    int32_t pairPayload_[2] = {0, 0};

    int32_t inPeak_ = 0;
    int32_t runningMax_ = 0;
    // 64 bits: 61000 samples of a hostile offset would overflow 32.
    int64_t repetitionSum_ = 0;
    int32_t repetitionSamples_ = 0;

    // The readings while a run with a pre-trigger buffer waits for its start: a ring.
    std::array<int32_t, kMaxPreTrigger> before_{};
    int32_t beforeNext_ = 0;
    int32_t beforeCount_ = 0;
};
