#include "gui/toolkit/painter_surface.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QImage blankImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return image;
}

QRect darkPixels(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 60)
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

QFont testFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(20);
    return f;
}

} // namespace

TEST(PainterSurface, RectangleExcludesRightAndBottomEdges)
{
    QImage image = blankImage(40, 40);
    {
        QPainter p(&image);
        PainterSurface s(p, testFont());
        s.selectBrush(kWhite);
        s.rectangle({10, 10, 20, 20});
    }
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(19, 19), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 20), QColor(128, 128, 128));
    EXPECT_EQ(image.pixelColor(20, 15), QColor(128, 128, 128));
}

TEST(PainterSurface, PolylineDrawsEverySegmentInItsPen)
{
    QImage image = blankImage(40, 40);
    {
        QPainter p(&image);
        PainterSurface s(p, testFont());
        s.selectPen(kRed);
        s.moveTo(0, 5);
        s.lineTo(30, 5);
        s.lineTo(30, 30);
        s.selectPen(kBlue);
        s.moveTo(0, 35);
        s.lineTo(10, 35);
    }
    EXPECT_EQ(image.pixelColor(15, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 35), QColor(Qt::blue));
}

TEST(PainterSurface, PrintMappingPutsUprightTextIntoTheMappedBox)
{
    // At 254 dpi one logical unit (0.1 mm) is one pixel, and y grows upwards.
    QImage image = blankImage(400, 200);
    {
        QPainter p(&image);
        PainterSurface s = PainterSurface::forPrint(p, testFont(), 254.0, 254.0);
        EXPECT_TRUE(s.isPrinting());
        s.setBackgroundMode(BackgroundMode::Transparent);
        s.drawText("Force", {20, -100, 380, -150}, TextAlign::Left, TextLayout::SingleLine);
        s.moveTo(0, -10);
        s.lineTo(100, -10);
    }
    const QRect text = darkPixels(image.copy(0, 50, 400, 150)).translated(0, 50);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 20);
    EXPECT_LT(text.left(), 30); // left-aligned, so not mirrored to the right edge
    EXPECT_GE(text.top(), 100);
    EXPECT_LE(text.bottom(), 150);
    EXPECT_LT(text.height(), 30); // not scaled up by the mapping
    EXPECT_EQ(qGray(image.pixel(50, 10)), 0);
}
