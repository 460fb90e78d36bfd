#pragma once

// A DrawSurface that keeps every primitive with its logical coordinates and the state it was
// drawn with, so tests can check a tick, a label box or a bar rectangle exactly.

#include "core/render/draw_surface.h"

#include <string>
#include <vector>

struct DrawOp
{
    enum class Kind
    {
        Line,
        Rectangle,
        Text
    };

    Kind kind = Kind::Line;
    SurfaceRect rect;  // Line: (x0, y0, x1, y1); Rectangle and Text: the box as given
    std::string text;  // Text only
    bool utf8 = false; // the text is UTF-8, not Windows-1252
    TextAlign align = TextAlign::Left;
    TextLayout layout = TextLayout::SingleLine;
    Rgb pen;       // pen in force
    Rgb brush;     // brush in force
    Rgb textColor; // text colour in force
    Rgb backgroundColor;
    BackgroundMode backgroundMode = BackgroundMode::Opaque;
};

class RecordingSurface : public DrawSurface
{
  public:
    explicit RecordingSurface(bool printing = false) : printing_(printing) {}

    Rgb selectPen(Rgb colour) override;
    Rgb selectBrush(Rgb colour) override;
    Rgb pen() const override { return pen_; }
    Rgb brush() const override { return brush_; }
    void moveTo(int32_t x, int32_t y) override;
    void lineTo(int32_t x, int32_t y) override;
    void rectangle(const SurfaceRect& r) override;
    void drawText(const std::string& text, const SurfaceRect& box, TextAlign align,
                  TextLayout layout) override;
    void drawUtf8Text(const std::string& text, const SurfaceRect& box, TextAlign align,
                      TextLayout layout) override;
    Rgb textColor() const override { return textColor_; }
    Rgb setTextColor(Rgb colour) override;
    Rgb backgroundColor() const override { return backgroundColor_; }
    Rgb setBackgroundColor(Rgb colour) override;
    BackgroundMode backgroundMode() const override { return backgroundMode_; }
    BackgroundMode setBackgroundMode(BackgroundMode mode) override;
    bool isPrinting() const override { return printing_; }

    const std::vector<DrawOp>& ops() const { return ops_; }
    void clear() { ops_.clear(); }

    // Convenience for tests: every op of one kind, and every text drawn (as given, either
    // encoding: an ASCII text reads the same in both).
    std::vector<DrawOp> opsOf(DrawOp::Kind kind) const;
    std::vector<std::string> texts() const;
    // The first text op with exactly this text, or nullptr.
    const DrawOp* findText(const std::string& text) const;

  private:
    DrawOp makeOp(DrawOp::Kind kind) const;
    void addText(const std::string& text, bool utf8, const SurfaceRect& box, TextAlign align,
                 TextLayout layout);

    bool printing_;
    Rgb pen_ = kBlack;
    Rgb brush_ = kWhite;
    Rgb textColor_ = kBlack;
    Rgb backgroundColor_ = kWhite;
    BackgroundMode backgroundMode_ = BackgroundMode::Opaque;
    int32_t x_ = 0;
    int32_t y_ = 0;
    std::vector<DrawOp> ops_;
};
