#pragma once

// The render command on another plate's export: its curve at its own rate with the phases of
// its analysis (a picture, or the printed page), and the printed page of its jump or force
// analysis with the file, rate, plates and mapping. Needs a QGuiApplication; main thread only.

#include "cli/cli_util.h"
#include "core/analysis/test_analysis.h"
#include "core/render/view_state.h"

#include <optional>
#include <string>

// view: CurveGraph, JumpAnalysis or ForceAnalysis (any other is refused with the reason);
// phases: the analysis whose phases the curve marks (default a countermovement jump); jumpTest:
// the test the jump page reads the recording as. Returns the exit status.
int renderExport(CliArgs& cli, const std::string& path, ReportKind view,
                 std::optional<TestType> phases, TestType jumpTest, const std::string& out,
                 bool page);
