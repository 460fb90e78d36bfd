#pragma once

// The printed page of a test as a file, exactly as the printer gets it: the page painter's
// PDF (texts kept as text, searchable and extractable) or PNG sheets. Needs a QGuiApplication
// (fonts); main thread only.

#include "core/analysis/jump_analysis.h"
#include "core/analysis/test_analysis.h"
#include "core/render/printed_page.h"

#include <string>

// The list of a list report as the view's report command shows it with the interval index
// interval - 1 (interval only matters for Digital and DigitalRepetition). False, with the
// reason, when the test in memory does not have that report. jumpTest: the test the jump
// analysis reads the recording as (a drop jump or hops may be a force test); options: the
// analysis settings.
[[nodiscard]] bool fillPageReport(ReportTable& report, ReportKind kind, int32_t interval,
                                  const TestRecord& test, const AppSettings& settings,
                                  std::string& error, TestType jumpTest,
                                  const AnalysisOptions& options);

// Writes the page to path: ".pdf" as one PDF, ".png" as a PNG a page (NAME.png, NAME-2.png, …,
// as many as a long analysis needs). False, with the reason, for another extension or a file
// that cannot be written; the file that was there stays then.
[[nodiscard]] bool renderPageFile(const std::string& path, const PrintedPageInput& input,
                                  std::string& error);
