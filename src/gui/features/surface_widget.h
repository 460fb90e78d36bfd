#pragma once

// Any drawing of the seam on screen (the team page, the overlay): a function of the surface and
// the area, drawn on white at every paint. UI thread only.

#include "core/render/draw_surface.h"

#include <QWidget>

#include <functional>

class SurfaceWidget : public QWidget
{
  public:
    using Draw = std::function<void(DrawSurface&, const SurfaceRect&)>;
    explicit SurfaceWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    void setDraw(Draw draw);
    QSize sizeHint() const override { return {640, 420}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Draw draw_;
};
