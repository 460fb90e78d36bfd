#include "gui/app/main_view.h"

#include "core/acquisition/device_link.h"
#include "core/render/view_drawing.h"
#include "gui/features/athlete_session.h"
#include "gui/features/bar_graph_view.h"
#include "gui/features/curve_view.h"
#include "gui/features/database_commands.h"
#include "gui/features/file_commands.h"
#include "gui/features/measurement_commands.h"
#include "gui/features/online_display.h"
#include "gui/features/page_printer.h"
#include "gui/features/report_list_view.h"
#include "gui/features/testing_day.h"
#include "gui/resources/resource_ids.h"
#include "gui/toolkit/dialog_bar_host.h"
#include "gui/toolkit/painter_surface.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>

QFont viewFont()
{
    return defaultViewFont();
}

MainView::MainView(AppState& state, AppPaths& paths, DeviceLink& link, ProgramStore& store,
                   DialogBarHost& bars, QWidget* parent)
    : QWidget(parent), state_(state), bars_(bars), recording_(*this, display_, state, link),
      testTimer_([this](int id) {
          // The display timer posts its tick, so a tick never runs inside another handler.
          postCommand(id == kCurveTimer ? cmd::CurveTick : cmd::BarTick);
      })
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The result rows beside the curve graph reach x = 930.
    setMinimumSize(940, 420);
    setFocusPolicy(Qt::StrongFocus);

    const ViewContext context{*this, display_, state, paths, link, recording_, store};
    // First: while its panel is shown the testing day's keys come before the graphs'.
    features_.push_back(std::make_unique<TestingDay>(context));
    features_.push_back(std::make_unique<MeasurementCommands>(context));
    features_.push_back(std::make_unique<OnlineDisplay>(context));
    features_.push_back(std::make_unique<CurveView>(context));
    features_.push_back(std::make_unique<BarGraphView>(context));
    auto reports = std::make_unique<ReportListView>(context);
    const ReportListView* list = reports.get();
    features_.push_back(std::move(reports));
    // The page prints the rows the list shows.
    features_.push_back(std::make_unique<PagePrinter>(context, [list] { return &list->report(); }));
    features_.push_back(std::make_unique<DatabaseCommands>(context));
    auto files = std::make_unique<FileCommands>(context);
    files_ = files.get();
    features_.push_back(std::move(files));
    features_.push_back(
        std::make_unique<AthleteSession>(context, [this](const QString& path, const QString& key) {
            (void)files_->openFile(path, key);
        }));
}

MainView::~MainView()
{
    // Closing: the features are going, nobody is told.
    const QSignalBlocker quiet(&recording_);
    stopRunningTest();
}

bool MainView::onCommand(int id)
{
    if (id == cmd::ResetView) {
        resetView();
        return true;
    }
    for (const auto& feature : features_)
        if (feature->onCommand(id))
            return true;
    return false;
}

void MainView::postCommand(int id)
{
    QMetaObject::invokeMethod(
        this, [this, id] { onCommand(id); }, Qt::QueuedConnection);
}

bool MainView::switchReport(ReportKind kind, int barTemplate)
{
    if (display_.reportKind == kind)
        return false;
    bars_.hideDialogBar();
    if (barTemplate != 0)
        bars_.showDialogBar(barTemplate);
    showReport(kind);
    return true;
}

void MainView::resetView()
{
    bars_.hideDialogBar();
    display_.cursorLeft = 0;
    display_.cursorRight = 0;
    // A new test or file: its phases are not known yet.
    display_.phases.clear();
    display_.axesFitted = false;
    showReport(ReportKind::None);
}

void MainView::analysisSettingsChanged()
{
    for (const auto& feature : features_)
        feature->onAnalysisSettingsChanged();
}

void MainView::showReport(ReportKind kind)
{
    display_.reportKind = kind;
    for (const auto& feature : features_)
        feature->onReportShown(kind);
    invalidate();
}

void MainView::onDraw(DrawSurface& surface)
{
    const ViewContents contents{&display_, &state_.test, &state_.settings, &state_.subject};
    keepLayout(display_, drawView(surface, contents));
}

void MainView::showStatusText(const QString& text)
{
    if (auto* frame = qobject_cast<QMainWindow*>(window()))
        frame->statusBar()->showMessage(text);
}

void MainView::invalidate()
{
    repaintCanvas(canvas_.rect());
}

void MainView::invalidateRect(const SurfaceRect& r)
{
    repaintCanvas(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized());
}

void MainView::repaintCanvas(const QRect& area)
{
    if (canvas_.isNull())
        return;
    {
        QPainter painter(&canvas_);
        painter.setClipRect(area);
        painter.fillRect(area, Qt::white);
        PainterSurface surface(painter, viewFont());
        onDraw(surface);
    }
    update(area);
}

void MainView::drawOnCanvas(const std::function<void(DrawSurface&)>& draw)
{
    if (canvas_.isNull())
        return;
    {
        QPainter painter(&canvas_);
        PainterSurface surface(painter, viewFont());
        draw(surface);
    }
    update();
}

void MainView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF target(event->rect());
    const qreal ratio = canvas_.devicePixelRatio();
    painter.drawImage(target, canvas_, QRectF(target.topLeft() * ratio, target.size() * ratio));
}

void MainView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Sharp on scaled screens: the canvas has the screen's pixels, drawing stays in the
    // view's logical pixels.
    const qreal ratio = devicePixelRatioF();
    canvas_ = QImage(size() * ratio, QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(ratio);
    canvas_.fill(Qt::white);
    invalidate();
}

void MainView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    for (const auto& feature : features_)
        if (feature->onMousePress(p.x(), p.y(), event->button()))
            return;
    QWidget::mousePressEvent(event);
}

void MainView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    for (const auto& feature : features_)
        if (feature->onMouseMove(p.x(), p.y()))
            return;
    QWidget::mouseMoveEvent(event);
}

void MainView::mouseReleaseEvent(QMouseEvent* event)
{
    for (const auto& feature : features_)
        feature->onMouseRelease();
    QWidget::mouseReleaseEvent(event);
}

bool MainView::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        for (const auto& feature : features_)
            if (feature->onKeyPress(key->key(), key->modifiers())) {
                key->accept();
                return true;
            }
    }
    return QWidget::event(event);
}

void MainView::startTestTimer(int id)
{
    testTimer_.killAll();
    testTimer_.set(id, 100);
    display_.testTimer = id;
}

void MainView::killTestTimer()
{
    testTimer_.killAll();
    display_.testTimer = 0;
}

void MainView::stopRunningTest()
{
    recording_.stop();
}

bool MainView::saveBeforeClosing()
{
    return files_->offerToSave();
}

QString MainView::keepUnsavedTest()
{
    return files_->keepUnsavedTest();
}
