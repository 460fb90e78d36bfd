/*
 * Keeps the current report as a picture in canvas_. Commands change display_.reportKind and the
 * frame's dialog bar, then invalidate() redraws the canvas through onDraw, and paintEvent merely
 * copies pixels to the window. The test timer does no work itself: it posts tick commands that
 * return through onCommand. Stopping a test goes through the done flag shared with the reader
 * thread.
 */
#include "app/tensa42_view.h"

#include "acquisition/device_link.h"
#include "app/main_frame.h"
#include "app/resources.h"
#include "platform/painter_surface.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QTimerEvent>

QFont viewFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    // The hint lets Qt pick another sans-serif face where this family is not installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

CTensa42View::CTensa42View(AppState& state, DeviceLink& link, CMainFrame& frame, QWidget* parent)
    : QWidget(parent), state_(state), link_(link), frame_(frame)
{
    // Qt then skips erasing the background, which avoids flicker; paintEvent must therefore cover
    // the whole exposed area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(740, 420);
    setFocusPolicy(Qt::StrongFocus);
}

bool CTensa42View::onCommand(int id)
{
    switch (id) {
    case cmd::ResetView:
        resetView();
        return true;
    case cmd::CurveGraph:
        showReport(ReportKind::CurveGraph);
        return true;
    case cmd::Digital:
        showReport(ReportKind::Digital);
        return true;
    case cmd::BarGraph:
        showReport(ReportKind::BarGraph);
        return true;
    case cmd::DigitalRepetition:
        // Without a counted repetition the view stays as it is, yet the command still counts as
        // handled.
        if (state_.test.repetitions.count >= 1)
            showReport(ReportKind::DigitalRepetition);
        return true;
    case cmd::Summary:
        showReport(ReportKind::Summary);
        return true;
    case cmd::HCalcul:
        showReport(ReportKind::HCalcul);
        return true;
    case cmd::Perform:
    case cmd::PowerExer:
        // The test dialogs come with the measurement procedures; until then the view only
        // resets, as it does before either dialog.
        resetView();
        return true;
    case cmd::Check:
    case cmd::CurveTick:
    case cmd::BarTick:
        return true;
    case bar::StopButton:
        // Unlike resetView, stopping keeps the cursor positions.
        abortRunningTest();
        display_.reportKind = ReportKind::None;
        frame_.HideDialogBar();
        invalidate();
        return true;
    default:
        return false;
    }
}

void CTensa42View::postCommand(int id)
{
    // Queued, so the command runs from the event loop after the current handler has returned. With
    // this as context, Qt drops the call if the view is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, id] { onCommand(id); }, Qt::QueuedConnection);
}

void CTensa42View::showReport(ReportKind kind)
{
    // Choosing the report already shown is a no-op: the bar and the selected repetition stay and
    // nothing is redrawn.
    if (display_.reportKind == kind)
        return;
    switch (kind) {
    case ReportKind::CurveGraph:
        frame_.showCurveBar(state_.test.kind == TestKind::Power);
        break;
    case ReportKind::BarGraph:
        display_.y1 = Quantity::F;
        display_.selectedRepetition = 0;
        frame_.HideDialogBar();
        frame_.ShowDialogBar(bar::BarGraph);
        break;
    case ReportKind::Digital:
    case ReportKind::DigitalRepetition:
        frame_.HideDialogBar();
        frame_.ShowDialogBar(bar::Interval);
        break;
    default:
        frame_.HideDialogBar();
        break;
    }
    // Set before invalidate(), because onDraw chooses what to draw by this value.
    display_.reportKind = kind;
    invalidate();
}

void CTensa42View::resetView()
{
    display_.reportKind = ReportKind::None;
    frame_.HideDialogBar();
    display_.cursorLeft = 0;
    display_.cursorRight = 0;
    invalidate();
}

void CTensa42View::onDraw(DrawSurface& surface)
{
    // The subject band, the graphs and the cursor panel are drawn by the graph and report code
    // through this dispatch; each state names what it shows.
    (void)surface;
    switch (display_.reportKind) {
    case ReportKind::CurveGraph:
    case ReportKind::ForceRunning:
    case ReportKind::PowerRunning:
    case ReportKind::BarGraph:
    case ReportKind::None:
    case ReportKind::Digital:
    case ReportKind::Summary:
    case ReportKind::HCalcul:
    case ReportKind::DigitalRepetition:
        break;
    }
}

void CTensa42View::invalidate()
{
    repaintCanvas(canvas_.rect());
}

void CTensa42View::invalidateRect(const SurfaceRect& r)
{
    // right and bottom lie just outside the area, while QRect's second corner lies inside it: left
    // 10 and right 20 cover columns 10 to 19.
    repaintCanvas(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized());
}

void CTensa42View::repaintCanvas(const QRect& area)
{
    // No canvas exists before the first resizeEvent, which repaints everything anyway.
    if (canvas_.isNull())
        return;
    {
        QPainter painter(&canvas_);
        // onDraw may draw the full report; the clip keeps pixels outside the area unchanged.
        painter.setClipRect(area);
        painter.fillRect(area, Qt::white);
        PainterSurface surface(painter, viewFont());
        onDraw(surface);
    }
    update(area);
}

// Nothing is cleared first, so drawings add up until the next repaint or resize wipes them.
void CTensa42View::drawOnCanvas(const std::function<void(DrawSurface&)>& draw)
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

void CTensa42View::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF target(event->rect());
    const qreal ratio = canvas_.devicePixelRatio();
    // The target is in logical pixels, the source in canvas pixels: at ratio 1.5, an exposed strip
    // at x 100, 40 wide, is read from x 150, 60 wide.
    painter.drawImage(target, canvas_, QRectF(target.topLeft() * ratio, target.size() * ratio));
}

void CTensa42View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Sharp on scaled screens: the canvas has the screen's pixels, drawing stays in the
    // view's logical pixels.
    const qreal ratio = devicePixelRatioF();
    // At ratio 1.5 a view of 800 by 600 gets a canvas of 1200 by 900.
    canvas_ = QImage(size() * ratio, QImage::Format_RGB32);
    canvas_.setDevicePixelRatio(ratio);
    canvas_.fill(Qt::white);
    invalidate();
}

void CTensa42View::startTestTimer(int id)
{
    // Ends any earlier timer, whose Qt id would otherwise be overwritten and could no longer be
    // killed. It also clears display_.testTimer, so the new id is stored afterwards.
    killTestTimer();
    qtTestTimer_ = startTimer(100);
    display_.testTimer = id;
}

void CTensa42View::killTestTimer()
{
    if (qtTestTimer_ != 0)
        killTimer(qtTestTimer_);
    qtTestTimer_ = 0;
    display_.testTimer = 0;
}

void CTensa42View::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != qtTestTimer_) {
        QWidget::timerEvent(event);
        return;
    }
    // A tick already queued still arrives after killTestTimer.
    if (display_.testTimer == 1)
        postCommand(cmd::CurveTick);
    else if (display_.testTimer == 3)
        postCommand(cmd::BarTick);
}

void CTensa42View::abortRunningTest()
{
    // The flag goes first, so the reader thread is told to stop before its link is closed.
    state_.testRun.done = 1;
    killTestTimer();
    link_.close();
    // Only a running test turns into one with data; with no test running, dataPresent keeps its
    // value.
    if (state_.test.idle == false) {
        state_.test.idle = true;
        state_.test.dataPresent = true;
    }
}
