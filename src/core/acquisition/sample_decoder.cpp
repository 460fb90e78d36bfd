#include "core/acquisition/sample_decoder.h"

#include "core/model/saturate.h"

#include <algorithm>

namespace {

// Counts above the offset that a sample needs to belong to a peak or to a repetition.
constexpr int32_t kPeakThreshold = 9;
constexpr int32_t kRepetitionThreshold = 70;

int32_t newtons(int32_t counts, float gain)
{
    // Truncated toward zero; the product is evaluated in single precision like every force.
    return saturatingInt32(static_cast<double>(static_cast<float>(counts) * gain));
}

} // namespace

void SampleDecoder::attachRun(AcqRun& run)
{
    run.waitingForStart = run.startMode != 0 ? 1 : 0;
    run.received = 0;
    run.count = 0;
    run.done = 0;
    beforeNext_ = 0;
    beforeCount_ = 0;
    run_ = &run;
}

void SampleDecoder::processReading(int32_t value)
{
    if (run_ == nullptr)
        return;
    AcqRun& run = *run_;
    run.received.increment();
    if (run.count >= kMaxSamples)
        run.done = 1;
    if (run.done != 0)
        return;

    // In 64 bits: an offset far from any reading must not overflow the difference.
    const int64_t difference = int64_t{value} - run.offset;
    const int32_t v = saturatingInt32(run.clampNegative && difference < 0 ? 0 : difference);

    if (run.waitingForStart != 0) {
        // The product is truncated straight from double: no rounding to float first.
        const int32_t f =
            saturatingInt32(static_cast<double>(v) * static_cast<double>(calibration_.gain));
        const int32_t kept = std::clamp(run.preTrigger, 0, kMaxPreTrigger);
        if (f < run.startThreshold) {
            if (kept > 0) {
                before_[static_cast<size_t>(beforeNext_)] = v;
                beforeNext_ = (beforeNext_ + 1) % kept;
                beforeCount_ = std::min(beforeCount_ + 1, kept);
            }
            return;
        }
        run.waitingForStart = 0;
        test_.peakCount = 0;
        runningMax_ = 0;
        inPeak_ = 0;
        repetitionSamples_ = 0;
        repetitionSum_ = 0;
        if (kept == 0)
            return;
        // The readings before the start, oldest first, and the start reading itself.
        const int32_t oldest = beforeCount_ < kept ? 0 : beforeNext_;
        for (int32_t k = 0; k < beforeCount_; ++k)
            apply(run, before_[static_cast<size_t>((oldest + k) % kept)]);
    }
    apply(run, v);
}

void SampleDecoder::apply(AcqRun& run, int32_t v)
{
    if (run.done != 0)
        return;
    switch (run.mode) {
    case AcqMode::Live:
        if (run.buffer != nullptr && run.bufferCells > 0)
            std::atomic_ref<int32_t>(run.buffer[0]).store(v, std::memory_order_relaxed);
        break;
    case AcqMode::Fill:
        if (run.count >= run.limit) {
            run.done = 1;
            return;
        }
        storeSample(run, v);
        break;
    case AcqMode::Timed:
        if (run.count >= run.limit) {
            run.done = 1;
            return;
        }
        processTimed(run, v);
        break;
    case AcqMode::Repetitions:
        processRepetitions(run, v);
        break;
    }
}

void SampleDecoder::storeSample(AcqRun& run, int32_t v)
{
    const int32_t index = run.count.load();
    if (run.buffer == nullptr || index >= run.bufferCells) {
        // A buffer smaller than the run asks for: the run ends where the buffer does.
        run.done = 1;
        return;
    }
    run.buffer[index] = v;
    run.count.store(index + 1);
}

void SampleDecoder::processTimed(AcqRun& run, int32_t v)
{
    const int32_t count = run.count.load();
    if (v > kPeakThreshold) {
        inPeak_ = 1;
        if (v > runningMax_) {
            test_.peakIndex[static_cast<size_t>(test_.peakCount.load())] = count;
            runningMax_ = v;
        }
    } else if (inPeak_ != 0) {
        inPeak_ = 0;
        runningMax_ = 0;
        if (test_.peakCount < kMaxPeaks - 1)
            test_.peakCount.increment();
    }
    storeSample(run, v);
}

void SampleDecoder::processRepetitions(AcqRun& run, int32_t v)
{
    RepetitionStats& reps = test_.repetitions;
    const int32_t r = reps.count.load();
    // The table holds kMaxRepetitions: a longer series ends with the last repetition it can keep.
    if (r >= std::min(run.limit, kMaxRepetitions)) {
        run.done = 1;
        return;
    }
    const auto slot = static_cast<size_t>(r);
    if (v > kRepetitionThreshold) {
        inPeak_ = 1;
        if (v > runningMax_) {
            runningMax_ = v;
            reps.peak[slot] = newtons(v, calibration_.gain);
        }
        repetitionSum_ += v;
        repetitionSamples_ += 1;
    } else if (inPeak_ != 0) {
        reps.mean[slot] =
            repetitionSamples_ != 0
                ? newtons(saturatingInt32(repetitionSum_ / repetitionSamples_), calibration_.gain)
                : 0;
        reps.count.store(r + 1);
        inPeak_ = 0;
        runningMax_ = 0;
        repetitionSum_ = 0;
        repetitionSamples_ = 0;
    }
    storeSample(run, v);
}
