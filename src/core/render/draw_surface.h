#pragma once

// The drawing target of every graph, the report header and the printed page. One interface for
// the screen, the printer, images and the tests, so a graph is drawn by one function whatever
// the output.
//
// Coordinates are logical units: on screen the pixel with y growing downwards; when printing
// 0.1 mm with y growing upwards from the top-left corner of the printable area (so a printed
// page has y <= 0). Rectangles are given as left, top, right, bottom in these units; on the
// printed page top is therefore numerically greater than bottom.
//
// Threads: a surface is used on the UI thread only.

#include <cstdint>
#include <string>

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};

struct SurfaceRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const SurfaceRect&) const = default;
};

enum class TextAlign : int32_t
{
    Left,
    Center,
    Right
};

// SingleLine: one line, vertically centred in the box. MultiLine: top-aligned, broken at "\n"
// and between words where a line is wider than the box.
enum class TextLayout : int32_t
{
    SingleLine,
    MultiLine
};

// Opaque text fills the extent of the text with the background colour first; the window
// system's default is opaque on white.
enum class BackgroundMode : int32_t
{
    Transparent,
    Opaque
};

class DrawSurface
{
  public:
    virtual ~DrawSurface() = default;

    // Solid pen of width 1 (one pixel on screen, 0.1 mm in print); returns the previous colour.
    virtual Rgb selectPen(Rgb colour) = 0;
    // Solid brush; returns the previous colour.
    virtual Rgb selectBrush(Rgb colour) = 0;
    virtual Rgb pen() const = 0;
    virtual Rgb brush() const = 0;

    virtual void moveTo(int32_t x, int32_t y) = 0;
    // A line from the current position to (x, y), which becomes the current position. The end
    // point itself is not drawn, so consecutive segments do not double their joints.
    virtual void lineTo(int32_t x, int32_t y) = 0;

    // Outlined with the pen and filled with the brush; the right and bottom edges are excluded.
    virtual void rectangle(const SurfaceRect& r) = 0;

    // Text is 8-bit Windows-1252, in the surface's default font: the program's own screens and
    // pages, whose texts and data files are Windows-1252.
    virtual void drawText(const std::string& text, const SurfaceRect& box, TextAlign align,
                          TextLayout layout = TextLayout::SingleLine) = 0;
    // The same for UTF-8 text: what comes from the athlete database (names, teams, reasons) is
    // drawn as stored, in any script.
    virtual void drawUtf8Text(const std::string& text, const SurfaceRect& box, TextAlign align,
                              TextLayout layout = TextLayout::SingleLine) = 0;

    virtual Rgb textColor() const = 0;
    virtual Rgb setTextColor(Rgb colour) = 0; // returns the previous colour
    virtual Rgb backgroundColor() const = 0;
    virtual Rgb setBackgroundColor(Rgb colour) = 0;
    virtual BackgroundMode backgroundMode() const = 0;
    virtual BackgroundMode setBackgroundMode(BackgroundMode mode) = 0;

    virtual bool isPrinting() const = 0;
};

// Holds the surface's pen, brush, text and background state and puts it back on scope exit,
// for drawing code that must leave the surface as it found it.
class SurfaceStateSaver
{
  public:
    explicit SurfaceStateSaver(DrawSurface& s)
        : surface_(s), pen_(s.pen()), brush_(s.brush()), text_(s.textColor()),
          background_(s.backgroundColor()), mode_(s.backgroundMode())
    {
    }
    ~SurfaceStateSaver()
    {
        surface_.selectPen(pen_);
        surface_.selectBrush(brush_);
        surface_.setTextColor(text_);
        surface_.setBackgroundColor(background_);
        surface_.setBackgroundMode(mode_);
    }
    SurfaceStateSaver(const SurfaceStateSaver&) = delete;
    SurfaceStateSaver& operator=(const SurfaceStateSaver&) = delete;

  private:
    DrawSurface& surface_;
    Rgb pen_;
    Rgb brush_;
    Rgb text_;
    Rgb background_;
    BackgroundMode mode_;
};
