#pragma once

// Records and helpers shared by the graph tests: a test record on the heap (it is large), the
// default settings, and filters over what a RecordingSurface kept.

#include "core/model/settings.h"
#include "core/model/test_record.h"
#include "core/render/recording_surface.h"
#include "core/render/view_state.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GraphRecords
{
    std::unique_ptr<TestRecord> test = std::make_unique<TestRecord>();
    AppSettings settings;
    ViewState view;

    // A record of n + 1 samples (indices 0 … n) with F(i) = force(i) at gain 1.
    void fill(TestKind kind, int32_t n, const std::function<int32_t(int32_t)>& force)
    {
        test->kind = kind;
        test->sampleCount = n;
        test->calibration = {0.0f, 1.0f};
        test->dataPresent = true;
        for (int32_t i = 0; i <= n && i < kSampleCells; ++i)
            test->samples[static_cast<size_t>(i)] = force(i);
    }
};

inline std::vector<DrawOp> linesOf(const RecordingSurface& s, Rgb pen)
{
    std::vector<DrawOp> out;
    for (const DrawOp& op : s.opsOf(DrawOp::Kind::Line))
        if (op.pen == pen)
            out.push_back(op);
    return out;
}

// Lines of one pen drawn after the last text: the curves, the steepest-rise line and the cursors
// of a curve graph.
inline std::vector<DrawOp> curveLines(const RecordingSurface& s, Rgb pen)
{
    size_t start = 0;
    const auto& ops = s.ops();
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].kind == DrawOp::Kind::Text)
            start = i + 1;
    std::vector<DrawOp> out;
    for (size_t i = start; i < ops.size(); ++i)
        if (ops[i].kind == DrawOp::Kind::Line && ops[i].pen == pen)
            out.push_back(ops[i]);
    return out;
}

// Texts whose box satisfies the predicate, in drawing order.
inline std::vector<std::string> textsWhere(const RecordingSurface& s,
                                           const std::function<bool(const DrawOp&)>& keep)
{
    std::vector<std::string> out;
    for (const DrawOp& op : s.opsOf(DrawOp::Kind::Text))
        if (keep(op))
            out.push_back(op.text);
    return out;
}

inline std::vector<std::string> numbers(int from, int to, int step)
{
    std::vector<std::string> out;
    for (int v = from; v <= to; v += step)
        out.push_back(std::to_string(v));
    return out;
}
