#include "gui/features/day_board_window.h"

#include "core/datafiles/safe_file.h"
#include "core/render/day_board_page.h"
#include "core/reports/text_tables.h"
#include "gui/toolkit/message_box.h"
#include "gui/toolkit/page_pictures.h"
#include "gui/toolkit/painter_surface.h"
#include "store/day_board_source.h"
#include "store/store_worker.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Draws the board page on screen, in pixels.
class BoardCanvas : public QWidget
{
  public:
    BoardCanvas(const DayBoardWindow& window, QWidget* parent) : QWidget(parent), window_(window)
    {
        setMinimumSize(640, 300);
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        PainterSurface surface(painter, font());
        drawDayBoardPage(surface, {10, 10, width() - 10, height() - 10}, window_.board(),
                         window_.title().toStdString());
    }

  private:
    const DayBoardWindow& window_;
};

} // namespace

DayBoardWindow::DayBoardWindow(StoreWorker& worker, std::function<std::vector<BoardTest>()> columns,
                               QString dataDirectory, QWidget* parent)
    : QWidget(parent, Qt::Window), worker_(worker), columns_(std::move(columns)),
      dataDirectory_(std::move(dataDirectory))
{
    setObjectName(QStringLiteral("dayBoard"));
    setWindowTitle(QStringLiteral("Day board"));
    auto* layout = new QVBoxLayout(this);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("boardCount"));
    message_->setWordWrap(true);
    layout->addWidget(message_);
    canvas_ = new BoardCanvas(*this, this);
    // Every athlete on one page that scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(canvas_);
    layout->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    auto* print = new QPushButton(QStringLiteral("&Print..."), this);
    auto* csv = new QPushButton(QStringLiteral("Export &CSV..."), this);
    auto* copy = new QPushButton(QStringLiteral("Copy as &table"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {refresh, print, csv, copy})
        buttons->addWidget(b);
    done_ = new QLabel(this);
    done_->setObjectName(QStringLiteral("boardDone"));
    done_->setWordWrap(true);
    buttons->addWidget(done_, 1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, this, &DayBoardWindow::refresh);
    connect(print, &QPushButton::clicked, this, &DayBoardWindow::askPrint);
    connect(csv, &QPushButton::clicked, this, &DayBoardWindow::askCsv);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (QClipboard* clipboard = QApplication::clipboard()) {
            clipboard->setText(tableText());
            tellDone(QStringLiteral("The board is on the clipboard: %1.")
                         .arg(board_.athletes.size() == 1
                                  ? QStringLiteral("1 athlete")
                                  : QStringLiteral("%1 athletes").arg(board_.athletes.size())));
        }
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    resize(760, 420);
}

QString DayBoardWindow::title() const
{
    return QStringLiteral("Testing day %1")
        .arg(QDateTime::fromSecsSinceEpoch(day_ != 0 ? day_ : QDateTime::currentSecsSinceEpoch())
                 .date()
                 .toString(Qt::ISODate));
}

void DayBoardWindow::refresh()
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    worker_.request(
        this, StoreService::Access::Read,
        [now](StoreService& service) { return dayBoardTrials(service, now); },
        [this, now](const std::optional<std::vector<BoardTrial>>& trials) {
            day_ = now;
            if (!trials) {
                message_->setText(QStringLiteral("The day's trials cannot be read from the "
                                                 "database."));
            } else {
                trials_ = *trials;
                // The count the testing panel shows too.
                message_->setText(
                    QStringLiteral("Today: %1").arg(QString::fromStdString(dayCountText(trials_))));
            }
            board_ = dayBoardByName(trials_, columns_ ? columns_() : std::vector<BoardTest>{});
            // The canvas draws 10 pixels in from each edge.
            canvas_->setMinimumHeight(std::max(300, dayBoardPageHeight(board_, false) + 20));
            canvas_->update();
            emit refreshed();
        });
}

void DayBoardWindow::print(QPrinter& printer) const
{
    const std::string text = title().toStdString();
    printPages(
        printer, [this](const SurfaceRect& area) { return dayBoardPageCount(board_, area); },
        [this, &text](DrawSurface& s, const SurfaceRect& area, int page) {
            drawDayBoardPage(s, area, board_, text, page);
        });
}

void DayBoardWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the board, as it closes a dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DayBoardWindow::tellDone(const QString& text)
{
    done_->setText(text);
}

QString DayBoardWindow::shortPath(const QString& path)
{
    // "DATA/Testing_day_2026-03-14.csv": the folder it is in and the file, whole.
    const QFileInfo file(path);
    return QDir::toNativeSeparators(file.dir().dirName() + QLatin1Char('/') + file.fileName());
}

QString DayBoardWindow::fileStem() const
{
    return title().replace(QLatin1Char(' '), QLatin1Char('_'));
}

void DayBoardWindow::askPrint()
{
    QPrinter printer;
    // A print to a file goes where the other exports go.
    printer.setOutputFileName(QDir(dataDirectory_).filePath(fileStem() + QStringLiteral(".pdf")));
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    print(printer);
    tellDone(printer.outputFileName().isEmpty()
                 ? QStringLiteral("The board went to the printer %1.").arg(printer.printerName())
                 : QStringLiteral("The board is printed to %1.")
                       .arg(shortPath(printer.outputFileName())));
}

bool DayBoardWindow::exportCsv(const QString& path, QString& error) const
{
    if (!writeFileAtomically(QFile::encodeName(path).toStdString(), dayTrialsCsv(trials_))) {
        error = QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

void DayBoardWindow::askCsv()
{
    QFileDialog dlg(this, QStringLiteral("Export CSV"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter(QStringLiteral("CSV files (*.csv)"));
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    dlg.setDirectory(dataDirectory_);
    dlg.selectFile(fileStem() + QStringLiteral(".csv"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString error;
    const QString path = dlg.selectedFiles().constFirst();
    if (!exportCsv(path, error)) {
        messageBox(this, error, MessageIcon::Warning);
        return;
    }
    tellDone(QStringLiteral("%1 of the day written to %2.")
                 .arg(trials_.size() == 1 ? QStringLiteral("1 trial")
                                          : QStringLiteral("%1 trials").arg(trials_.size()),
                      shortPath(path)));
}

QString DayBoardWindow::tableText() const
{
    QString text = QStringLiteral("athlete");
    for (const BoardColumn& c : board_.columns)
        for (const char* part : {"n", "best", "last"}) {
            // A count has no unit.
            const QString unit =
                std::string_view(part) == "n" ? QString() : QString::fromStdString(c.unit);
            text += QLatin1Char('\t') +
                    QStringLiteral("%1 %2 %3")
                        .arg(QString::fromStdString(c.title), QString::fromLatin1(part), unit)
                        .trimmed();
        }
    text += QStringLiteral("\r\n");
    for (size_t r = 0; r < board_.athletes.size(); ++r) {
        // Names come from anyone's files: a paste keeps "=1+2" a name.
        text += QString::fromStdString(tsvCell(board_.athletes[r]));
        for (size_t c = 0; c < board_.columns.size(); ++c) {
            const BoardCell& cell = board_.cells[r][c];
            const auto number = [&](double v) {
                return std::isfinite(v) ? QString::fromStdString(boardNumber(board_.columns[c], v))
                                        : QString();
            };
            text += QStringLiteral("\t%1\t%2\t%3")
                        .arg(cell.count)
                        .arg(number(cell.best), number(cell.last));
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}
