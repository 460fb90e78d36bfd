#include "gui/features/surface_widget.h"

#include "gui/toolkit/painter_surface.h"

#include <QPainter>

void SurfaceWidget::setDraw(Draw draw)
{
    draw_ = std::move(draw);
    update();
}

void SurfaceWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!draw_)
        return;
    PainterSurface surface(painter, defaultViewFont());
    draw_(surface, {10, 10, width() - 10, height() - 10});
}
