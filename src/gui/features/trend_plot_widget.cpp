#include "gui/features/trend_plot_widget.h"

#include "gui/toolkit/painter_surface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

// How near the mouse must be to a point (pixels).
constexpr int32_t kHitRadius = 8;

} // namespace

TrendPlotWidget::TrendPlotWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setMinimumSize(320, 180);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendPlotWidget::layOut()
{
    layout_ = layoutTrendPlot(input_, trendPictureArea(width(), height()), kScreenTrendMetrics);
}

void TrendPlotWidget::setInput(TrendPlotInput input)
{
    input_ = std::move(input);
    if (!hoverText_.isEmpty()) {
        hoverText_.clear();
        emit hoverTextChanged(hoverText_);
    }
    // Known at once, for the mouse and for tests, before the next paint.
    layOut();
    update();
}

void TrendPlotWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void TrendPlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PainterSurface surface(painter, defaultViewFont());
    (void)drawTrendPlot(surface, input_, trendPictureArea(width(), height()));
}

void TrendPlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const auto hit = trendPointAt(layout_, p.x(), p.y(), kHitRadius);
    const QString text =
        hit ? QString::fromStdString(trendHoverText(input_, layout_.points[*hit].trialId))
            : QString();
    if (text != hoverText_) {
        hoverText_ = text;
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), text, this);
        emit hoverTextChanged(text);
    }
}

void TrendPlotWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (const auto hit = trendPointAt(layout_, p.x(), p.y(), kHitRadius))
        emit trialClicked(layout_.points[*hit].trialId);
}
