#pragma once

// A polyline reduced per pixel column: of the points it visits with one x, only the column's
// entry point, its two extremes in the order first reached and its last point are kept. With
// a one-pixel pen the reduced line covers the same pixels (tests/graphs/ui compares pictures),
// and a whole-record curve, about 100 samples per column, becomes about 4 points per column.

#include <cstdint>

class ColumnPolyline
{
  public:
    // The polyline starts at (x, y), where the surface already stands.
    void start(int32_t x, int32_t y)
    {
        emittedX_ = x;
        emittedY_ = y;
        startColumn(x, y);
    }

    // The next point; out(x, y) receives each point of the reduced line once it is known.
    template <class Out> void add(int32_t x, int32_t y, Out&& out)
    {
        if (x != columnX_) {
            finish(out);
            put(x, y, out);
            startColumn(x, y);
            return;
        }
        ++points_;
        if (y < min_) {
            min_ = y;
            minAt_ = points_;
        }
        if (y > max_) {
            max_ = y;
            maxAt_ = points_;
        }
        last_ = y;
    }

    // Outs what the last column still holds.
    template <class Out> void finish(Out&& out)
    {
        if (points_ == 0)
            return;
        if (points_ > 1) {
            const bool minFirst = minAt_ <= maxAt_;
            put(columnX_, minFirst ? min_ : max_, out);
            put(columnX_, minFirst ? max_ : min_, out);
        }
        put(columnX_, last_, out);
        points_ = 0;
    }

  private:
    void startColumn(int32_t x, int32_t y)
    {
        columnX_ = x;
        min_ = max_ = last_ = y;
        points_ = 0;
        minAt_ = maxAt_ = 0;
    }

    template <class Out> void put(int32_t x, int32_t y, Out& out)
    {
        if (x == emittedX_ && y == emittedY_)
            return;
        emittedX_ = x;
        emittedY_ = y;
        out(x, y);
    }

    int32_t emittedX_ = 0;
    int32_t emittedY_ = 0;
    int32_t columnX_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int32_t last_ = 0;
    int32_t points_ = 0; // points after the column's entry
    int32_t minAt_ = 0;  // where the extremes were first reached
    int32_t maxAt_ = 0;
};
