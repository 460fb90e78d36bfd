#pragma once

// DrawSurface on a QPainter: the view's canvas, print preview, the printer, images.
//
// Screen: logical unit = device pixel, y down. Print: logical unit = 0.1 mm, y up from the
// top-left corner of the painter's device; geometry goes through a world transform, text is
// drawn with the transform reset into the mapped rectangle, because text under a flipped
// transform comes out mirrored and scaled.
//
// Consecutive lineTo calls of one pen are collected into one polyline and drawn when anything
// else happens (or at flush/destruction), so a 61000-segment curve is one draw call. On screen,
// a polyline is reduced per pixel column (ColumnPolyline): the same pixels from far fewer points.

#include "core/render/draw_surface.h"
#include "gui/toolkit/column_polyline.h"

#include <QFont>
#include <QPolygon>
#include <QStringList>
#include <QTransform>

class QPainter;

// The view's font, used by every text drawn on screen and in pictures of the screen.
QFont defaultViewFont();

// The font of printed text: a printer's own default is small (9 pt), so print gives its size.
QFont defaultPrintFont();

class PainterSurface : public DrawSurface
{
  public:
    // Screen surface in pixels; text uses font.
    PainterSurface(QPainter& painter, const QFont& font);
    // Print surface in 0.1 mm; dpiX/dpiY are the device's resolution. The font should carry
    // an explicit point size.
    static PainterSurface forPrint(QPainter& painter, const QFont& font, double dpiX, double dpiY);
    ~PainterSurface() override;

    PainterSurface(PainterSurface&& other) noexcept;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;
    PainterSurface& operator=(PainterSurface&&) = delete;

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

    // Draws the pending polyline now.
    void flush();

    // The column reduction of screen polylines; on by default, off to compare pictures.
    void setColumnReduction(bool on);

    // Keeps each text drawn from now on that holds a character beyond U+FFFF in log, in order
    // (none: stops); for the PDF writer's text maps (pdf_text_map.h).
    void keepTextsBeyondBmp(QStringList* log) { beyondBmp_ = log; }

  private:
    PainterSurface(QPainter& painter, const QFont& font, bool printing, const QTransform& world);
    void applyPen();
    void drawString(const QString& text, const SurfaceRect& box, TextAlign align,
                    TextLayout layout);

    QPainter* painter_;
    QFont font_;
    bool printing_;
    QTransform world_;
    Rgb pen_ = kBlack;
    Rgb brush_ = kWhite;
    Rgb textColor_ = kBlack;
    Rgb backgroundColor_ = kWhite;
    BackgroundMode backgroundMode_ = BackgroundMode::Opaque;
    QPoint current_;
    QPolygon pending_; // polyline not drawn yet, starting at its first point

    bool reduceColumns_ = true;
    ColumnPolyline column_; // the pending polyline's last pixel column, on screen
    QStringList* beyondBmp_ = nullptr;
};
