#include "gui/toolkit/painter_surface.h"

#include "gui/toolkit/text_codec.h"

#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

QColor toQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

int alignFlags(TextAlign align, TextLayout layout)
{
    int flags = 0;
    switch (align) {
    case TextAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case TextAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case TextAlign::Right:
        flags |= Qt::AlignRight;
        break;
    }
    if (layout == TextLayout::SingleLine)
        flags |= Qt::AlignVCenter | Qt::TextSingleLine;
    else
        flags |= Qt::AlignTop | Qt::TextWordWrap;
    return flags;
}

} // namespace

QFont defaultViewFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    return font;
}

QFont defaultPrintFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    return font;
}

PainterSurface::PainterSurface(QPainter& painter, const QFont& font)
    : PainterSurface(painter, font, false, QTransform())
{
}

PainterSurface PainterSurface::forPrint(QPainter& painter, const QFont& font, double dpiX,
                                        double dpiY)
{
    // 254 tenths of a millimetre per inch; y grows upwards.
    return PainterSurface(painter, font, true, QTransform::fromScale(dpiX / 254.0, -dpiY / 254.0));
}

PainterSurface::PainterSurface(QPainter& painter, const QFont& font, bool printing,
                               const QTransform& world)
    : painter_(&painter), font_(font), printing_(printing), world_(world)
{
    painter_->save();
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setWorldTransform(world_);
    painter_->setFont(font_);
    applyPen();
    painter_->setBrush(toQColor(brush_));
}

PainterSurface::PainterSurface(PainterSurface&& other) noexcept
    : painter_(std::exchange(other.painter_, nullptr)), font_(other.font_),
      printing_(other.printing_), world_(other.world_), pen_(other.pen_), brush_(other.brush_),
      textColor_(other.textColor_), backgroundColor_(other.backgroundColor_),
      backgroundMode_(other.backgroundMode_), current_(other.current_),
      pending_(std::move(other.pending_)), reduceColumns_(other.reduceColumns_),
      column_(other.column_), beyondBmp_(other.beyondBmp_)
{
}

PainterSurface::~PainterSurface()
{
    if (!painter_)
        return;
    flush();
    painter_->restore();
}

void PainterSurface::applyPen()
{
    QPen pen(toQColor(pen_));
    // One pixel on screen, one logical unit (0.1 mm) on paper.
    pen.setWidthF(1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(pen);
}

void PainterSurface::setColumnReduction(bool on)
{
    flush();
    reduceColumns_ = on;
}

void PainterSurface::flush()
{
    if (!pending_.isEmpty())
        column_.finish([this](int32_t x, int32_t y) { pending_.append(QPoint(x, y)); });
    if (pending_.size() >= 2)
        painter_->drawPolyline(pending_);
    pending_.clear();
}

Rgb PainterSurface::selectPen(Rgb colour)
{
    if (colour == pen_)
        return pen_;
    flush();
    const Rgb old = std::exchange(pen_, colour);
    applyPen();
    return old;
}

Rgb PainterSurface::selectBrush(Rgb colour)
{
    const Rgb old = std::exchange(brush_, colour);
    painter_->setBrush(toQColor(brush_));
    return old;
}

void PainterSurface::moveTo(int32_t x, int32_t y)
{
    flush();
    current_ = QPoint(x, y);
}

void PainterSurface::lineTo(int32_t x, int32_t y)
{
    if (pending_.isEmpty()) {
        pending_.append(current_);
        column_.start(current_.x(), current_.y());
    }
    current_ = QPoint(x, y);
    if (!reduceColumns_ || printing_)
        pending_.append(current_);
    else
        column_.add(x, y, [this](int32_t px, int32_t py) { pending_.append(QPoint(px, py)); });
}

void PainterSurface::rectangle(const SurfaceRect& r)
{
    flush();
    if (printing_) {
        painter_->drawRect(QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized());
        return;
    }
    const QRect box = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized();
    if (box.width() < 1 || box.height() < 1)
        return;
    // With a one-pixel pen drawRect covers width + 1 pixels: shrink so the outline stays
    // inside left … right - 1, top … bottom - 1.
    painter_->drawRect(box.adjusted(0, 0, -1, -1));
}

void PainterSurface::drawText(const std::string& text, const SurfaceRect& box, TextAlign align,
                              TextLayout layout)
{
    drawString(fromCp1252(text), box, align, layout);
}

void PainterSurface::drawUtf8Text(const std::string& text, const SurfaceRect& box, TextAlign align,
                                  TextLayout layout)
{
    drawString(QString::fromStdString(text), box, align, layout);
}

void PainterSurface::drawString(const QString& s, const SurfaceRect& box, TextAlign align,
                                TextLayout layout)
{
    flush();
    if (beyondBmp_ != nullptr &&
        std::any_of(s.begin(), s.end(), [](QChar c) { return c.isHighSurrogate(); }))
        beyondBmp_->append(s);
    const int flags = alignFlags(align, layout);
    QRectF target(QPointF(box.left, box.top), QPointF(box.right, box.bottom));
    painter_->save();
    if (printing_) {
        target = world_.mapRect(target.normalized());
        painter_->resetTransform();
    } else {
        target = target.normalized();
    }
    painter_->setFont(font_);
    if (backgroundMode_ == BackgroundMode::Opaque) {
        const QRectF extent = painter_->boundingRect(target, flags, s);
        painter_->fillRect(extent, toQColor(backgroundColor_));
    }
    painter_->setPen(toQColor(textColor_));
    painter_->drawText(target, flags, s);
    painter_->restore();
}

Rgb PainterSurface::setTextColor(Rgb colour)
{
    return std::exchange(textColor_, colour);
}

Rgb PainterSurface::setBackgroundColor(Rgb colour)
{
    return std::exchange(backgroundColor_, colour);
}

BackgroundMode PainterSurface::setBackgroundMode(BackgroundMode mode)
{
    return std::exchange(backgroundMode_, mode);
}
