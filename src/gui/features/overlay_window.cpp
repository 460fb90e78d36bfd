#include "gui/features/overlay_window.h"

#include "core/analysis/test_analysis.h"
#include "core/datafiles/data_file.h"
#include "core/reports/athlete_history.h"
#include "gui/features/surface_widget.h"
#include "gui/toolkit/page_pictures.h"

#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

bool overlayOfTrials(std::vector<OverlayTrial> trials, const AnalysisOptions& options,
                     OverlayInput& input, QString& error)
{
    if (trials.size() < 2 || trials.size() > kMaxOverlayCurves) {
        error = QStringLiteral("Select two to six trials of one test type.");
        return false;
    }
    std::sort(trials.begin(), trials.end(), [](const OverlayTrial& a, const OverlayTrial& b) {
        return a.trial.recordedAt < b.trial.recordedAt;
    });
    const TestType type = trials.front().trial.testType;
    for (const OverlayTrial& t : trials)
        if (t.trial.testType != type) {
            error = QStringLiteral("The selected trials are of different test types.");
            return false;
        }
    input = OverlayInput();
    input.title = testTypeLabel(type) +
                  (isJumpTest(type) ? ", aligned at take-off" : ", aligned at the onset");
    auto record = std::make_unique<TestRecord>();
    // The take-off found as the home's analyses find it.
    AnalysisOptions aligned = options;
    if (type == TestType::Squat)
        aligned.type = JumpType::Squat;
    for (const OverlayTrial& t : trials) {
        SubjectInfo subject;
        const TestKind kind = kindOfDataFile(t.path.toStdString());
        const FileResult loaded = loadTestFile(t.path.toStdString(), kind, subject, *record);
        if (!loaded.ok) {
            error = QString::fromStdString(loaded.message);
            return false;
        }
        const TrialRecord& r = t.trial;
        std::string label =
            (r.athleteName.isEmpty() ? r.subjectName : r.athleteName).toStdString() + "  " +
            historyDateTime(r.recordedAt);
        const char* key = isJumpTest(type) ? "height_takeoff_velocity_cm" : "peak_force_n";
        for (const TrialMetric& m : r.metrics)
            if (m.repetition == 0 && m.name == QLatin1String(key))
                label += "  " + historyNumber(m.value, isJumpTest(type) ? 1 : 0) +
                         (isJumpTest(type) ? " cm" : " N");
        // One analysis of the trial: the alignment point it found.
        OverlayCurve curve;
        (void)overlayCurveOf(*record, label, analyzeTest(*record, type, aligned).alignIndex,
                             curve);
        input.curves.push_back(std::move(curve));
    }
    return true;
}

OverlayWindow::OverlayWindow(OverlayInput input, QWidget* parent)
    : QWidget(parent, Qt::Window), input_(std::move(input))
{
    setObjectName(QStringLiteral("overlayWindow"));
    setWindowTitle(QStringLiteral("Overlay - %1").arg(QString::fromStdString(input_.title)));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    auto* graph = new SurfaceWidget(this);
    graph->setObjectName(QStringLiteral("overlayGraph"));
    graph->setDraw([this](DrawSurface& s, const SurfaceRect& area) {
        (void)drawOverlayGraph(s, input_, area);
    });
    layout->addWidget(graph, 1);
    auto* row = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("&Print..."), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    row->addStretch(1);
    row->addWidget(print);
    row->addWidget(close);
    layout->addLayout(row);
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() == QDialog::Accepted)
            this->print(printer);
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(820, 560);
}

void OverlayWindow::print(QPrinter& printer) const
{
    printPages(printer, 1, [this](DrawSurface& s, const SurfaceRect& area, int) {
        (void)drawOverlayGraph(s, input_, area);
    });
}
