#pragma once

// Another plate's export as the program shows it, in a window of its own: its force at its own
// rate (each plate's too) with the phases of the analysis chosen, the analysis list, Print,
// PDF and Copy. The classic reports and the cursor results are of the program's own recordings
// (counts of its plate at 1000 Hz): their buttons stand disabled and say so. UI thread only.

#include "core/analysis/test_analysis.h"
#include "core/datafiles/force_export.h"
#include "core/model/test_record.h"
#include "core/reports/report_table.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPrinter;
class QTableWidget;
class SurfaceWidget;

// Reads an export to open it: as its sidecar's mapping says when it has one (a trial of the
// database, with its test type), else from its names, asking for what they leave open (the rate,
// the column, the plates, the unit, one of several trials) with the reader's message. nullopt when
// it cannot be read or the user gave up; told why.
struct ExportOpening
{
    ExportTrial trial;
    std::optional<TestType> testType; // the one its sidecar keeps (a trial of the database)
};
// key: a trial's of the database (trialKey), which names one of an export's trials side by side.
[[nodiscard]] std::optional<ExportOpening>
readExportForOpening(QWidget* parent, const QString& path, const QString& key = {});

class ExportWindow : public QWidget
{
  public:
    // type: the analysis shown first; none: the one every trial gets without a choice.
    ExportWindow(const QString& path, ExportTrial trial, const AnalysisOptions& options,
                 std::optional<TestType> type, QWidget* parent);
    ~ExportWindow() override;

    // The analysis shown: the curve's phases and the list follow it.
    void showAnalysis(TestType type);
    [[nodiscard]] TestType analysis() const { return type_; }
    [[nodiscard]] const AnalysisResult& result() const { return result_; }
    [[nodiscard]] const ReportTable& report() const { return report_; }
    [[nodiscard]] const ExportTrial& trial() const { return trial_; }

    // The pages: the curve, then the analysis list over as many pages as it needs.
    void print(QPrinter& printer) const;
    [[nodiscard]] bool savePdf(const QString& path, QString& error) const;
    // The list as Copy All gives it, for the clipboard.
    [[nodiscard]] QString copyText() const;

  private:
    void fillList();

    QString path_;
    QString fileName_;
    ExportTrial trial_;
    AnalysisOptions options_;
    TestType type_ = TestType::Countermovement;
    AnalysisResult result_;
    ReportTable report_;
    // What the list's printed pages take of a recording: the kind and day on the title boxes.
    std::unique_ptr<TestRecord> pageTest_;
    SurfaceWidget* graph_ = nullptr;
    QComboBox* chooser_ = nullptr;
    QTableWidget* list_ = nullptr;
};
