#pragma once

// The list reports of the main view: Digital, Digital repetition, Summary, h-calcul and the
// analyses, the interval bar with its combo box, Copy, Copy All, Export xml, Copy as table and
// Export CSV (also on the Edit menu, for the reports without the bar). Owns the report list, a
// child of the view shown at the list's place while a list report is shown. UI thread only.

#include "core/analysis/test_analysis.h"
#include "core/reports/report_table.h"
#include "gui/features/view_feature.h"

#include <QStringListModel>

#include <memory>
#include <optional>

struct TrialColumns;

class ReportList;
class IntervalComboModel;

// What the Digital reports' combo box offers: the prefix of its items.
inline constexpr char kTimeItemPrefix[] = "Time (ms) ";
inline constexpr char kRepetitionItemPrefix[] = "Repetiton (#) ";
inline constexpr char kIntervalErrorMessage[] = "Internal error: nInterv";
inline constexpr char kCsvFilter[] = "CSV files (*.csv)";

class ReportListView : public ViewFeature
{
  public:
    explicit ReportListView(const ViewContext& context);
    ~ReportListView() override;

    bool onCommand(int id) override;
    void onReportShown(ReportKind kind) override;
    void onAnalysisSettingsChanged() override;

    ReportList& list() { return *list_; }
    const ReportTable& report() const;
    // The chosen interval index; the interval is one more.
    int intervalIndex() const { return intervalIndex_; }

  private:
    // The analysis of the report shown, in the list and as phase marks.
    void fillAnalysis();
    void showIntervalReport(ReportKind kind);
    void showPowerReport(ReportKind kind);
    void showAnalysis(ReportKind kind);
    void intervalChanged();
    void copy(bool all);
    void copyTable();
    void exportSpreadsheet();
    void exportCsv();
    // The report shown, built again with a point as the decimal separator.
    ReportTable pointReport() const;
    // The test types the analyses read the test as: its known type, else the kind's default.
    TestType jumpTestTypeOf(const TestRecord& test) const;
    TestType forceTestTypeOf(const TestRecord& test) const;
    // Whose and which trial the list is, for Copy as table and Export CSV.
    TrialColumns trialColumnsOfTest() const;
    void placeList(bool shown);

    std::unique_ptr<ReportList> list_;
    std::unique_ptr<IntervalComboModel> intervals_;
    int intervalIndex_ = 0;
    // The test type the jump analysis reads the recording as: the test's known type or the
    // choice made for this test (the one that started at jumpChoiceStart_).
    TestType jumpTestType_ = TestType::Countermovement;
    std::optional<int32_t> jumpChoiceStart_;
    std::unique_ptr<QStringListModel> jumpTests_; // the combo's items while it chooses the test
};
