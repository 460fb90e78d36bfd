// Where the athletes window opens beside the main window: on screens of a laptop (1000 pixels
// high) and wider ones, the main window left, right or filling the width; and a place kept from
// an earlier run brought back onto the screen.

#include "gui/features/window_placement.h"

#include <gtest/gtest.h>

namespace {

// A main window as a window manager places it: a 4-pixel frame, a 28-pixel title bar, its menu
// and toolbars 60 pixels high at the top, its status bar 24 pixels high at the bottom.
BesidePlacement mainAt(const QRect& client, const QRect& screen)
{
    BesidePlacement p;
    p.mainClient = client;
    p.mainFrame = client.adjusted(-4, -28, 4, 4);
    p.contentTop = client.top() + 60;
    p.statusBarTop = client.bottom() + 1 - 24;
    p.wanted = QSize(1100, 700);
    p.minimum = QSize(720, 420);
    p.screen = screen;
    return p;
}

struct Case
{
    const char* what;
    QRect screen;
    QRect mainClient;
    enum Side
    {
        Right,
        Left,
        Over
    } side;
};

TEST(WindowPlacement, BesideTheMainWindowWithinTheScreenNeverOverItsMenusOrStatusBar)
{
    const Case cases[] = {
        {"wide screen, main window left", {0, 0, 1920, 1000}, {14, 38, 820, 680}, Case::Right},
        {"wide screen, main window right", {0, 0, 1920, 1000}, {1080, 38, 820, 680}, Case::Left},
        {"laptop, main window left", {0, 0, 1280, 1000}, {14, 38, 820, 680}, Case::Over},
        {"laptop, main window filling it", {0, 0, 1280, 1000}, {4, 28, 1272, 968}, Case::Over},
        {"screen below a panel", {0, 40, 1920, 960}, {14, 78, 820, 680}, Case::Right},
        {"main window low on the screen", {0, 0, 1920, 1000}, {14, 300, 820, 680}, Case::Right},
    };
    for (const Case& c : cases) {
        const BesidePlacement p = mainAt(c.mainClient, c.screen);
        const QRect client = placeBeside(p);
        const QRect frame = client.adjusted(-4, -28, 4, 4);
        EXPECT_TRUE(c.screen.contains(frame)) << c.what;
        EXPECT_GE(client.width(), p.minimum.width()) << c.what;
        EXPECT_GE(client.height(), p.minimum.height()) << c.what;
        EXPECT_LE(client.width(), p.wanted.width()) << c.what;
        EXPECT_LE(client.height(), p.wanted.height()) << c.what;
        const QRect statusBar(p.mainClient.left(), p.statusBarTop, p.mainClient.width(), 24);
        EXPECT_FALSE(frame.intersects(statusBar)) << c.what;
        switch (c.side) {
        case Case::Right:
            EXPECT_GT(frame.left(), p.mainFrame.right()) << c.what;
            break;
        case Case::Left:
            EXPECT_LT(frame.right(), p.mainFrame.left()) << c.what;
            break;
        case Case::Over:
            // Its menus and toolbars stay in sight.
            EXPECT_EQ(frame.right(), c.screen.right()) << c.what;
            EXPECT_GE(frame.top(), p.contentTop) << c.what;
            break;
        }
    }
}

TEST(WindowPlacement, APlaceKeptFromAnotherScreenComesBackOntoThisOne)
{
    const QRect screen(0, 0, 1280, 1000);
    const QRect frame(10, 10, 808, 712), client(14, 38, 800, 680);
    struct Kept
    {
        const char* what;
        QRect kept;
    } const cases[] = {
        {"on the screen already", {300, 200, 900, 600}},
        {"right of the screen", {2500, 200, 900, 600}},
        {"above and left of it", {-800, -500, 900, 600}},
        {"taller than the screen", {100, 100, 900, 1400}},
    };
    for (const Kept& k : cases) {
        const QRect placed = keepOnScreen(k.kept, frame, client, screen);
        EXPECT_TRUE(screen.contains(placed.adjusted(-4, -28, 4, 4))) << k.what;
        EXPECT_EQ(placed.width(), k.kept.width()) << k.what;
        if (screen.contains(k.kept.adjusted(-4, -28, 4, 4))) {
            EXPECT_EQ(placed, k.kept) << k.what;
        }
    }
}

} // namespace
