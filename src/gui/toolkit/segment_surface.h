#pragma once

// A PainterSurface that draws every line segment with its own call instead of collecting them
// into polylines: the reference the polyline drawing is compared with, in tests and benchmarks.

#include "gui/toolkit/painter_surface.h"

class SegmentSurface : public DrawSurface
{
  public:
    explicit SegmentSurface(PainterSurface& inner) : inner_(inner) {}

    Rgb selectPen(Rgb colour) override { return inner_.selectPen(colour); }
    Rgb selectBrush(Rgb colour) override { return inner_.selectBrush(colour); }
    Rgb pen() const override { return inner_.pen(); }
    Rgb brush() const override { return inner_.brush(); }
    void moveTo(int32_t x, int32_t y) override { inner_.moveTo(x, y); }
    void lineTo(int32_t x, int32_t y) override
    {
        inner_.lineTo(x, y);
        inner_.flush();
        inner_.moveTo(x, y);
    }
    void rectangle(const SurfaceRect& r) override { inner_.rectangle(r); }
    void drawText(const std::string& text, const SurfaceRect& box, TextAlign align,
                  TextLayout layout) override
    {
        inner_.drawText(text, box, align, layout);
    }
    void drawUtf8Text(const std::string& text, const SurfaceRect& box, TextAlign align,
                      TextLayout layout) override
    {
        inner_.drawUtf8Text(text, box, align, layout);
    }
    Rgb textColor() const override { return inner_.textColor(); }
    Rgb setTextColor(Rgb colour) override { return inner_.setTextColor(colour); }
    Rgb backgroundColor() const override { return inner_.backgroundColor(); }
    Rgb setBackgroundColor(Rgb colour) override { return inner_.setBackgroundColor(colour); }
    BackgroundMode backgroundMode() const override { return inner_.backgroundMode(); }
    BackgroundMode setBackgroundMode(BackgroundMode mode) override
    {
        return inner_.setBackgroundMode(mode);
    }
    bool isPrinting() const override { return inner_.isPrinting(); }

  private:
    PainterSurface& inner_;
};
