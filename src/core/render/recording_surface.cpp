#include "core/render/recording_surface.h"

#include <utility>

Rgb RecordingSurface::selectPen(Rgb colour)
{
    return std::exchange(pen_, colour);
}

Rgb RecordingSurface::selectBrush(Rgb colour)
{
    return std::exchange(brush_, colour);
}

void RecordingSurface::moveTo(int32_t x, int32_t y)
{
    x_ = x;
    y_ = y;
}

void RecordingSurface::lineTo(int32_t x, int32_t y)
{
    DrawOp op = makeOp(DrawOp::Kind::Line);
    op.rect = {x_, y_, x, y};
    ops_.push_back(std::move(op));
    x_ = x;
    y_ = y;
}

void RecordingSurface::rectangle(const SurfaceRect& r)
{
    DrawOp op = makeOp(DrawOp::Kind::Rectangle);
    op.rect = r;
    ops_.push_back(std::move(op));
}

void RecordingSurface::drawText(const std::string& text, const SurfaceRect& box, TextAlign align,
                                TextLayout layout)
{
    addText(text, false, box, align, layout);
}

void RecordingSurface::drawUtf8Text(const std::string& text, const SurfaceRect& box,
                                    TextAlign align, TextLayout layout)
{
    addText(text, true, box, align, layout);
}

void RecordingSurface::addText(const std::string& text, bool utf8, const SurfaceRect& box,
                               TextAlign align, TextLayout layout)
{
    DrawOp op = makeOp(DrawOp::Kind::Text);
    op.rect = box;
    op.text = text;
    op.utf8 = utf8;
    op.align = align;
    op.layout = layout;
    ops_.push_back(std::move(op));
}

Rgb RecordingSurface::setTextColor(Rgb colour)
{
    return std::exchange(textColor_, colour);
}

Rgb RecordingSurface::setBackgroundColor(Rgb colour)
{
    return std::exchange(backgroundColor_, colour);
}

BackgroundMode RecordingSurface::setBackgroundMode(BackgroundMode mode)
{
    return std::exchange(backgroundMode_, mode);
}

std::vector<DrawOp> RecordingSurface::opsOf(DrawOp::Kind kind) const
{
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops_)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

std::vector<std::string> RecordingSurface::texts() const
{
    std::vector<std::string> out;
    for (const DrawOp& op : ops_)
        if (op.kind == DrawOp::Kind::Text)
            out.push_back(op.text);
    return out;
}

const DrawOp* RecordingSurface::findText(const std::string& text) const
{
    for (const DrawOp& op : ops_)
        if (op.kind == DrawOp::Kind::Text && op.text == text)
            return &op;
    return nullptr;
}

DrawOp RecordingSurface::makeOp(DrawOp::Kind kind) const
{
    DrawOp op;
    op.kind = kind;
    op.pen = pen_;
    op.brush = brush_;
    op.textColor = textColor_;
    op.backgroundColor = backgroundColor_;
    op.backgroundMode = backgroundMode_;
    return op;
}
