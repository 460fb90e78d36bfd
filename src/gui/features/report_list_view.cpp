#include "gui/features/report_list_view.h"

#include "core/analysis/test_analysis.h"
#include "core/datafiles/safe_file.h"
#include "core/render/curve_graph.h"
#include "core/reports/analysis_report.h"
#include "core/reports/clipboard_text.h"
#include "core/reports/csv_export.h"
#include "core/reports/report_lists.h"
#include "core/reports/spreadsheet_writer.h"
#include "core/reports/trial_columns.h"
#include "gui/features/file_names.h"
#include "gui/features/report_list.h"
#include "gui/features/spreadsheet_launcher.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog_bar_host.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/text_codec.h"
#include "store/analysis_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>

#include <algorithm>

ReportListView::ReportListView(const ViewContext& context)
    : ViewFeature(context), list_(std::make_unique<ReportList>(context.host.widget())),
      intervals_(std::make_unique<IntervalComboModel>())
{
    placeList(false);
}

ReportListView::~ReportListView() = default;

const ReportTable& ReportListView::report() const
{
    return list_->report();
}

bool ReportListView::onCommand(int id)
{
    switch (id) {
    case cmd::Digital:
        showIntervalReport(ReportKind::Digital);
        return true;
    case cmd::DigitalRepetition:
        if (ctx_.state.test.repetitions.count >= 1)
            showIntervalReport(ReportKind::DigitalRepetition);
        return true;
    case cmd::Summary:
        showPowerReport(ReportKind::Summary);
        return true;
    case cmd::HCalcul:
        showPowerReport(ReportKind::HCalcul);
        return true;
    case cmd::JumpAnalysis:
    case cmd::ForceAnalysis:
        showAnalysis(id == cmd::JumpAnalysis ? ReportKind::JumpAnalysis
                                             : ReportKind::ForceAnalysis);
        return true;
    case bar::IntervalCombo:
        intervalChanged();
        return true;
    case bar::Copy:
        copy(false);
        return true;
    case bar::CopyAll:
        copy(true);
        return true;
    case bar::ExportXml:
        exportSpreadsheet();
        return true;
    case bar::CopyTable:
        copyTable();
        return true;
    case bar::ExportCsv:
        exportCsv();
        return true;
    default:
        return false;
    }
}

void ReportListView::onReportShown(ReportKind kind)
{
    // The graphs, the running tests and the reset only empty the list.
    if (!isListReport(kind)) {
        list_->clearReport();
        placeList(false);
    }
}

void ReportListView::onAnalysisSettingsChanged()
{
    const ReportKind kind = ctx_.view.reportKind;
    if (kind == ReportKind::JumpAnalysis || kind == ReportKind::ForceAnalysis)
        fillAnalysis();
}

void ReportListView::showIntervalReport(ReportKind kind)
{
    if (!ctx_.host.switchReport(kind, bar::Interval))
        return; // shown already: keeps its interval
    const bool repetitions = kind == ReportKind::DigitalRepetition;
    const TestRecord& test = ctx_.state.test;
    intervals_->setItems(repetitions ? kRepetitionItemPrefix : kTimeItemPrefix,
                         repetitions ? int32_t{test.repetitions.count} : test.sampleCount);
    DialogBarHost& bars = ctx_.host.bars();
    if (auto* combo = qobject_cast<QComboBox*>(bars.barItem(bar::IntervalCombo))) {
        setComboItems(*combo, *intervals_, 0);
    } else {
        std::vector<std::string> texts;
        for (int i = 0; i < intervals_->count(); ++i)
            texts.push_back(toCp1252(intervals_->index(i).data().toString()));
        bars.fillBarCombo(bar::IntervalCombo, 0, texts);
    }
    intervalIndex_ = 0;
    list_->clearReport();
    list_->fillIntervalReport(test, 1, repetitions);
    placeList(true);
}

void ReportListView::showPowerReport(ReportKind kind)
{
    if (!ctx_.host.switchReport(kind, 0))
        return;
    list_->clearReport();
    if (kind == ReportKind::Summary)
        list_->fillSummaryReport(ctx_.state.test);
    else
        list_->fillHCalculReport(ctx_.state.test, ctx_.state.settings);
    placeList(true);
    ctx_.host.invalidate();
}

namespace {

// The jump analysis's choice of test, in the order of its combo box.
struct JumpTestChoice
{
    TestType type;
    const char* text;
};
constexpr JumpTestChoice kJumpTests[] = {
    {TestType::Countermovement, "Countermovement jump"},
    {TestType::Squat, "Squat jump"},
    {TestType::Drop, "Drop jump"},
    {TestType::Hops, "Repeated hops"},
};

bool isJumpChoice(TestType type)
{
    return std::any_of(std::begin(kJumpTests), std::end(kJumpTests),
                       [type](const JumpTestChoice& c) { return c.type == type; });
}

} // namespace

TestType ReportListView::jumpTestTypeOf(const TestRecord& test) const
{
    // The trial's own type when the program knows it; a new test never inherits the choice made
    // for another one.
    const TestType type = jumpReportTestType(test, ctx_.store.home().settings.analysis,
                                             knownTestType(ctx_.paths, test.startTime));
    return isJumpChoice(type) ? type : TestType::Countermovement;
}

void ReportListView::showAnalysis(ReportKind kind)
{
    const TestRecord& test = ctx_.state.test;
    if (!jumpChoiceStart_ || *jumpChoiceStart_ != test.startTime) {
        jumpTestType_ = jumpTestTypeOf(test);
        jumpChoiceStart_ = test.startTime;
    }
    // Copy, Copy All and Export xml as for the other lists. The jump analysis chooses its test
    // in the interval's place; the force analysis has nothing to choose.
    if (!ctx_.host.switchReport(kind, bar::Interval))
        return;
    DialogBarHost& bars = ctx_.host.bars();
    const bool jump = kind == ReportKind::JumpAnalysis;
    if (jump) {
        int selected = 0;
        std::vector<std::string> texts;
        for (size_t i = 0; i < std::size(kJumpTests); ++i) {
            texts.push_back(kJumpTests[i].text);
            if (kJumpTests[i].type == jumpTestType_)
                selected = static_cast<int>(i);
        }
        if (auto* combo = qobject_cast<QComboBox*>(bars.barItem(bar::IntervalCombo))) {
            // Its own model: the intervals' comes back with the next interval report.
            const QSignalBlocker block(combo);
            if (!jumpTests_) {
                QStringList list;
                for (const std::string& text : texts)
                    list << QString::fromStdString(text);
                jumpTests_ = std::make_unique<QStringListModel>(list);
            }
            if (combo->model() != jumpTests_.get())
                combo->setModel(jumpTests_.get());
            combo->setCurrentIndex(selected);
            // The whole name of every test, "Countermovement jump" too.
            int widest = 0;
            for (const std::string& text : texts)
                widest = std::max(
                    widest, combo->fontMetrics().horizontalAdvance(QString::fromStdString(text)));
            const int width = widest + combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                              3 * combo->style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth) + 16;
            if (combo->width() < width) {
                combo->setMinimumWidth(width);
                combo->resize(width, combo->height());
            }
        } else {
            bars.fillBarCombo(bar::IntervalCombo, selected, texts);
        }
    }
    bars.showBarItem(bar::IntervalCombo, jump);
    fillAnalysis();
    placeList(true);
}

TestType ReportListView::forceTestTypeOf(const TestRecord& test) const
{
    return forceReportTestType(test, ctx_.store.home().settings.analysis,
                               knownTestType(ctx_.paths, test.startTime));
}

void ReportListView::fillAnalysis()
{
    const TestRecord& test = ctx_.state.test;
    const TestType type =
        ctx_.view.reportKind == ReportKind::JumpAnalysis ? jumpTestType_ : forceTestTypeOf(test);
    // The home's analysis settings: the database keeps a trial's metrics with these same ones.
    const AnalysisOptions options = ctx_.store.home().settings.analysis;
    // One analysis for the list and the curve graph's marks, rather than one in every paint.
    const AnalysisResult result = analyzeTest(test, type, options);
    list_->clearReport();
    list_->fillAnalysisReport(result);
    ctx_.view.phases = result.phases;
    ctx_.host.invalidate();
}

void ReportListView::intervalChanged()
{
    intervalIndex_ = ctx_.host.bars().getBarComboSelection(bar::IntervalCombo);
    list_->clearReport();
    const ReportKind kind = ctx_.view.reportKind;
    if (kind == ReportKind::JumpAnalysis) {
        if (intervalIndex_ >= 0 && intervalIndex_ < static_cast<int>(std::size(kJumpTests))) {
            jumpTestType_ = kJumpTests[intervalIndex_].type;
            jumpChoiceStart_ = ctx_.state.test.startTime;
        }
        fillAnalysis();
        return;
    }
    if (kind == ReportKind::Digital || kind == ReportKind::DigitalRepetition)
        // Nothing selected reads as -1: the first interval, never a zero one.
        list_->fillIntervalReport(ctx_.state.test, std::max(intervalIndex_, 0) + 1,
                                  kind == ReportKind::DigitalRepetition);
    else
        messageBox(ctx_.host.widget(), QString::fromLatin1(kIntervalErrorMessage));
    ctx_.host.invalidate();
}

void ReportListView::copy(bool all)
{
    std::string text;
    if (all) {
        text = copyAllText(list_->report());
    } else {
        const std::vector<int32_t> rows = list_->selectedRows();
        const auto selected = copySelectedText(list_->report(), rows);
        if (!selected) {
            messageBox(ctx_.host.widget(), QString::fromLatin1(kNoItemsSelectedMessage));
            return;
        }
        text = *selected;
    }
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    // Plain text as the list holds it; the 8-bit bytes become Unicode here.
    clipboard->setText(fromCp1252(text));
}

TrialColumns ReportListView::trialColumnsOfTest() const
{
    const TestRecord& test = ctx_.state.test;
    TrialColumns t;
    t.athlete = ctx_.state.subject.name;
    t.startTime = test.startTime;
    const ReportKind kind = ctx_.view.reportKind;
    if (kind == ReportKind::JumpAnalysis)
        t.test = testTypeName(jumpTestType_);
    else if (kind == ReportKind::ForceAnalysis)
        t.test = testTypeName(forceTestTypeOf(test));
    else if (const auto known = knownTestType(ctx_.paths, test.startTime))
        t.test = testTypeName(*known);
    else
        t.test = test.kind == TestKind::Power ? "power" : "force";
    return t;
}

void ReportListView::copyTable()
{
    // The selected rows, or all of them when none is selected, with the trial's athlete, date,
    // time and test in front.
    const std::vector<int32_t> rows = list_->selectedRows();
    if (QClipboard* clipboard = QApplication::clipboard())
        clipboard->setText(fromCp1252(
            withTrialColumns(tableText(list_->report(), rows), '\t', trialColumnsOfTest())));
}

void ReportListView::exportSpreadsheet()
{
    const std::string directory = ctx_.paths.dataDirectory.toStdString();
    const QString path =
        QDir::toNativeSeparators(QString::fromStdString(spreadsheetPath(directory)));
    if (!exportSpreadsheetFile(directory, list_->report(), ctx_.state.subject.name,
                               ctx_.state.test.startTime)) {
        messageBox(ctx_.host.widget(), QStringLiteral("Could not write %1.").arg(path));
        return;
    }
    ctx_.host.showStatusText(QStringLiteral("Exported to %1").arg(path));
    if (openInSpreadsheet(path) == SpreadsheetLaunch::Failed)
        messageBox(ctx_.host.widget(),
                   QStringLiteral("The report was written to %1, but no spreadsheet program "
                                  "could be started to open it.")
                       .arg(path));
}

ReportTable ReportListView::pointReport() const
{
    ReportTable table;
    const NumberStyle point{"."};
    const TestRecord& test = ctx_.state.test;
    switch (ctx_.view.reportKind) {
    case ReportKind::Digital:
    case ReportKind::DigitalRepetition:
        ::fillIntervalReport(table, test, std::max(intervalIndex_, 0) + 1,
                             ctx_.view.reportKind == ReportKind::DigitalRepetition, point);
        break;
    case ReportKind::Summary:
        ::fillSummaryReport(table, test, point);
        break;
    case ReportKind::HCalcul:
        ::fillHCalculReport(table, test, ctx_.state.settings, point);
        break;
    case ReportKind::JumpAnalysis:
    case ReportKind::ForceAnalysis:
        // The analysis as the list shows it (its test type and options), its numbers with a
        // point: a plain cell is a number only when its text is one.
        table = list_->report();
        for (int32_t r = 0; r < table.rowCount(); ++r) {
            for (int32_t c = 0; c < table.columnCount(); ++c) {
                std::string cell(table.cell(r, c));
                std::replace(cell.begin(), cell.end(), ',', '.');
                if (plainCellType(cell) == CellType::Number)
                    table.setCell(r, c, cell);
            }
        }
        break;
    default:
        break;
    }
    return table;
}

namespace {

const char* reportFileWord(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Digital:
        return "digital";
    case ReportKind::DigitalRepetition:
        return "repetition";
    case ReportKind::Summary:
        return "summary";
    case ReportKind::HCalcul:
        return "hcalcul";
    case ReportKind::JumpAnalysis:
        return "jump-analysis";
    case ReportKind::ForceAnalysis:
        return "force-analysis";
    default:
        return "report";
    }
}

} // namespace

void ReportListView::exportCsv()
{
    if (list_->report().columnCount() == 0)
        return;
    QFileDialog dlg(ctx_.host.widget(), QStringLiteral("Export CSV"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QString::fromLatin1(kCsvFilter));
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    dlg.setDirectory(ctx_.paths.dataDirectory);
    dlg.selectFile(proposedFileStem(ctx_.state.subject, ctx_.state.test) + QLatin1Char('_') +
                   QString::fromLatin1(reportFileWord(ctx_.view.reportKind)) +
                   QStringLiteral(".csv"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    const QString path = dlg.selectedFiles().constFirst();
    const QString shown = QDir::toNativeSeparators(path);
    if (!writeFileAtomically(path.toStdString(),
                             withTrialColumns(csvText(pointReport()), ',', trialColumnsOfTest()))) {
        messageBox(ctx_.host.widget(), QStringLiteral("Could not write %1.").arg(shown));
        return;
    }
    ctx_.host.showStatusText(QStringLiteral("Exported to %1").arg(shown));
}

void ReportListView::placeList(bool shown)
{
    if (shown) {
        list_->setGeometry(kReportListRect.left, kReportListRect.top,
                           kReportListRect.right - kReportListRect.left,
                           kReportListRect.bottom - kReportListRect.top);
        list_->show();
    } else {
        list_->setGeometry(0, 0, 0, 0);
        list_->hide();
    }
}
