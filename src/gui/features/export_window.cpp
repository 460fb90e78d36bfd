#include "gui/features/export_window.h"

#include "core/datafiles/safe_file.h"
#include "core/render/printed_page.h"
#include "core/render/trace_graph.h"
#include "core/reports/athlete_history.h"
#include "core/reports/clipboard_text.h"
#include "core/reports/export_report.h"
#include "gui/dialogs/export_options_dialog.h"
#include "gui/features/surface_widget.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/page_pictures.h"
#include "gui/toolkit/text_codec.h"
#include "store/file_names.h"
#include "store/recording_sidecar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

std::optional<ExportOpening> readExportForOpening(QWidget* parent, const QString& path,
                                                  const QString& key)
{
    const QString fileName = QFileInfo(path).fileName();
    std::string bytes;
    const FileReadResult read =
        readRegularFile(nativePath(path).toStdString(), kMaxExportFileBytes, bytes);
    if (!read.ok) {
        messageBox(parent,
                   QStringLiteral("%1: %2").arg(fileName, QString::fromStdString(read.reason)));
        return std::nullopt;
    }
    // A trial of the database reads as it was added: by the mapping beside it.
    const QString hash =
        contentHashOf(QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())));
    const int trial = splitTrialKey(key).trial;
    const std::optional<RecordingSidecar> sidecar =
        readRecordingSidecar(path, trialKey(hash, trial));
    std::optional<ExportMapping> kept;
    if (sidecar && !sidecar->exportMapping.isEmpty()) {
        std::string why;
        kept = mappingFromText(sidecar->exportMapping.toStdString(), why);
    }
    ExportOptions options;
    if (trial > 0)
        options.trial = trial;
    for (;;) {
        ExportReading r =
            kept ? readForceExport(bytes, {}, &*kept) : readForceExport(bytes, options);
        QString message;
        if (!r.ok)
            message = QString::fromStdString(r.message);
        else if (r.trials.size() > 1)
            message = QStringLiteral("The file holds %1 trials side by side: give the one to "
                                     "open.")
                          .arg(r.trials.size());
        else
            return ExportOpening{std::move(r.trials.front()),
                                 sidecar ? sidecar->testType : std::nullopt};
        if (kept) {
            messageBox(parent, QStringLiteral("%1: %2").arg(fileName, message));
            return std::nullopt;
        }
        ExportAnswers answers;
        answers.options = options;
        if (!askExportOptions(parent, {QStringLiteral("Read %1").arg(fileName), message}, answers))
            return std::nullopt;
        options = answers.options;
    }
}

ExportWindow::ExportWindow(const QString& path, ExportTrial trial, const AnalysisOptions& options,
                           std::optional<TestType> type, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(path), fileName_(QFileInfo(path).fileName()),
      trial_(std::move(trial)), options_(options), pageTest_(std::make_unique<TestRecord>())
{
    setObjectName(QStringLiteral("exportWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(exportTitle(fileName_.toStdString(), trial_)));
    pageTest_->startTime = static_cast<int32_t>(QFileInfo(path).lastModified().toSecsSinceEpoch());

    auto* layout = new QVBoxLayout(this);
    graph_ = new SurfaceWidget(this);
    graph_->setObjectName(QStringLiteral("exportGraph"));
    graph_->setDraw([this](DrawSurface& s, const SurfaceRect& area) {
        TraceGraphInput input;
        input.trace = &trial_.trace;
        input.title = exportTitle(fileName_.toStdString(), trial_);
        input.subtitle = exportSubtitle(trial_);
        input.phases = result_.phases;
        (void)drawTraceGraph(s, input,
                             {area.left + 8, area.top + 6, area.right - 8, area.bottom - 6});
    });
    layout->addWidget(graph_, 3);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("&Analysis:"), this));
    chooser_ = new QComboBox(this);
    chooser_->setObjectName(QStringLiteral("exportAnalysis"));
    for (TestType t : kExportTestChoices)
        chooser_->addItem(QString::fromStdString(testTypeLabel(t)));
    qobject_cast<QLabel*>(row->itemAt(0)->widget())->setBuddy(chooser_);
    row->addWidget(chooser_);
    row->addStretch(1);
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        row->addWidget(b);
        return b;
    };
    // The classic reports need the program's own recording: there, but not for an export.
    const QString ownOnly = QStringLiteral(
        "Of the program's own recordings (.t42, .v42): their plate's counts at 1000 Hz and the "
        "cursors. An export has its curve and the analyses.");
    for (const char* name : {"Digital", "Summary", "h-calcul", "Results"}) {
        QPushButton* b = button("", QString::fromLatin1(name));
        b->setObjectName(QStringLiteral("classic") + QString::fromLatin1(name));
        b->setEnabled(false);
        b->setToolTip(ownOnly);
    }
    QPushButton* print = button("exportPrint", QStringLiteral("&Print..."));
    QPushButton* pdf = button("exportPdf", QStringLiteral("P&DF..."));
    QPushButton* copy = button("exportCopy", QStringLiteral("&Copy"));
    QPushButton* close = button("exportClose", QStringLiteral("Close"));
    layout->addLayout(row);

    list_ = new QTableWidget(this);
    list_->setObjectName(QStringLiteral("exportList"));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->setVisible(false);
    layout->addWidget(list_, 2);
    auto* source = new QLabel(
        QStringLiteral("Read as: ") + QString::fromStdString(mappingText(trial_.mapping)), this);
    source->setObjectName(QStringLiteral("exportSource"));
    source->setWordWrap(true);
    source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(source);

    connect(chooser_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(std::size(kExportTestChoices)))
            showAnalysis(kExportTestChoices[index]);
    });
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() == QDialog::Accepted)
            this->print(printer);
    });
    connect(pdf, &QPushButton::clicked, this, [this] {
        const QString base = QFileInfo(path_).completeBaseName() + QStringLiteral(".pdf");
        const QString out = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"),
                                                         QFileInfo(path_).dir().filePath(base),
                                                         QStringLiteral("PDF (*.pdf)"));
        QString error;
        if (!out.isEmpty() && !savePdf(out, error))
            messageBox(this, error);
    });
    connect(copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(copyText()); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    showAnalysis(trialTestType(trial_.trace, std::nullopt, options_, type));
    resize(960, 720);
}

ExportWindow::~ExportWindow() = default;

void ExportWindow::showAnalysis(TestType type)
{
    type_ = type;
    for (size_t k = 0; k < std::size(kExportTestChoices); ++k)
        if (kExportTestChoices[k] == type && chooser_->currentIndex() != static_cast<int>(k)) {
            const QSignalBlocker quiet(chooser_);
            chooser_->setCurrentIndex(static_cast<int>(k));
        }
    result_ = analyzeTest(trial_.trace, type, options_);
    report_.clearReport();
    fillExportAnalysisReport(report_, result_, fileName_.toStdString(), trial_,
                             NumberStyle::fromLocale());
    const bool jump = type == TestType::Countermovement || type == TestType::Squat;
    pageTest_->kind = jump ? TestKind::Power : TestKind::Force;
    fillList();
    graph_->update();
}

void ExportWindow::fillList()
{
    list_->clear();
    list_->setColumnCount(report_.columnCount());
    list_->setRowCount(report_.rowCount());
    QStringList headers;
    for (int32_t c = 0; c < report_.columnCount(); ++c)
        headers << fromCp1252(std::string(titleLine1(report_.columnTable()[c].title)));
    list_->setHorizontalHeaderLabels(headers);
    for (int32_t r = 0; r < report_.rowCount(); ++r)
        for (int32_t c = 0; c < report_.columnCount(); ++c)
            list_->setItem(
                r, c,
                new QTableWidgetItem(fromCp1252(std::string(trimmedText(report_.cell(r, c))))));
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->resizeColumnsToContents();
}

namespace {

struct ExportPages
{
    ViewState view;
    AppSettings settings;
    SubjectInfo subject;
    PrintedPageInput input;
};

// The curve on the first page, the analysis list as the program prints it after it.
void withPages(const ExportWindow& w, const QString& fileName, const TestRecord& pageTest,
               const std::function<void(const PageCounter&, const PageDrawer&)>& use)
{
    auto pages = std::make_shared<ExportPages>();
    const bool jump = w.analysis() == TestType::Countermovement || w.analysis() == TestType::Squat;
    pages->view.reportKind = jump ? ReportKind::JumpAnalysis : ReportKind::ForceAnalysis;
    pages->subject.name = toCp1252Nearest(fileName);
    pages->input = {&pages->view, &pageTest, &pages->settings, &pages->subject, &w.report()};
    TraceGraphInput graph;
    graph.trace = &w.trial().trace;
    graph.title = exportTitle(fileName.toStdString(), w.trial());
    graph.subtitle = exportSubtitle(w.trial());
    graph.phases = w.result().phases;
    use([pages](
            const SurfaceRect& printable) { return 1 + printedPageCount(printable, pages->input); },
        [pages, graph](DrawSurface& s, const SurfaceRect& printable, int page) {
            if (page == 0) {
                const int32_t height = printable.top - printable.bottom;
                (void)drawTraceGraph(s, graph,
                                     {printable.left + 40, printable.top - 40, printable.right - 40,
                                      printable.top - height / 2});
                return;
            }
            (void)printPage(s, printable, pages->input, page - 1);
        });
}

} // namespace

void ExportWindow::print(QPrinter& printer) const
{
    withPages(*this, fileName_, *pageTest_, [&](const PageCounter& count, const PageDrawer& draw) {
        (void)printPages(printer, count, draw);
    });
}

bool ExportWindow::savePdf(const QString& path, QString& error) const
{
    bool ok = false;
    withPages(*this, fileName_, *pageTest_, [&](const PageCounter& count, const PageDrawer& draw) {
        std::string why;
        ok = writePageFile(path.toStdString(), count, draw, why);
        error = QString::fromStdString(why);
    });
    return ok;
}

QString ExportWindow::copyText() const
{
    return fromCp1252(copyAllText(report_));
}
