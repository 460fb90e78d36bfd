#pragma once

#include "core/model/test_record.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// A hand-made power test: samples 0 … n with a chosen gain and body mass.
struct PowerRecord
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();

    explicit PowerRecord(float gain = 1.0f, float bodyMass = 0.0f)
    {
        test->kind = TestKind::Power;
        test->calibration.gain = gain;
        test->bodyMass = bodyMass;
    }

    // Samples at indices 0 … values.size() − 1; n is the last index.
    void setSamples(const std::vector<int32_t>& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            test->samples[i] = values[i];
        test->sampleCount = static_cast<int32_t>(values.size()) - 1;
    }

    // Samples 0 … n from a function of the index.
    void fill(int32_t n, const std::function<int32_t(int32_t)>& sample)
    {
        for (int32_t i = 0; i <= n; ++i)
            test->samples[i] = sample(i);
        test->sampleCount = n;
    }

    TestRecord& operator*() { return *test; }
    TestRecord* operator->() { return test.get(); }
};
