#include "gui/features/window_placement.h"

#include <QMargins>

#include <algorithm>

namespace {

constexpr int kGap = 8;

QMargins frameOf(const QRect& frame, const QRect& client)
{
    return {std::max(0, client.left() - frame.left()), std::max(0, client.top() - frame.top()),
            std::max(0, frame.right() - client.right()),
            std::max(0, frame.bottom() - client.bottom())};
}

} // namespace

QRect placeBeside(const BesidePlacement& p)
{
    const QMargins m = frameOf(p.mainFrame, p.mainClient);
    const QRect& s = p.screen;
    const int maxWidth = std::max(1, s.width() - m.left() - m.right());
    const int maxHeight = std::max(1, s.height() - m.top() - m.bottom());
    const int height = std::min(p.wanted.height(), maxHeight);
    // Level with the main window, as far as the screen lets it.
    const int frameTop =
        std::clamp(p.mainFrame.top(), s.top(),
                   std::max(s.top(), s.bottom() + 1 - height - m.top() - m.bottom()));
    const int top = frameTop + m.top();

    const int roomRight = s.right() + 1 - (p.mainFrame.right() + 1 + kGap) - m.left() - m.right();
    const int roomLeft = p.mainFrame.left() - kGap - s.left() - m.left() - m.right();
    if (roomRight >= p.minimum.width() && roomRight >= roomLeft) {
        const int width = std::min(p.wanted.width(), roomRight);
        return {p.mainFrame.right() + 1 + kGap + m.left(), top, width, height};
    }
    if (roomLeft >= p.minimum.width()) {
        const int width = std::min(p.wanted.width(), roomLeft);
        return {p.mainFrame.left() - kGap - m.right() - width, top, width, height};
    }
    // Over the main window's view at the screen's right edge, its frame between the toolbars
    // and the status bar; where that is too little, from the screen's top.
    const int width = std::min(p.wanted.width(), maxWidth);
    const int x = s.right() + 1 - m.right() - width;
    // Where the client ends: above the status bar, on the screen.
    const int bottom = std::min(p.statusBarTop - kGap, s.bottom() + 1) - m.bottom();
    for (const int frameTopOver : {std::max(p.contentTop, s.top()), s.top()}) {
        const int overTop = frameTopOver + m.top();
        const int overHeight = std::min(height, bottom - overTop);
        if (overHeight >= p.minimum.height())
            return {x, overTop, width, overHeight};
    }
    return {x, top, width, height};
}

QRect keepOnScreen(const QRect& client, const QRect& frameLike, const QRect& clientLike,
                   const QRect& screen)
{
    const QMargins m = frameOf(frameLike, clientLike);
    const int width = std::min(client.width(), std::max(1, screen.width() - m.left() - m.right()));
    const int height =
        std::min(client.height(), std::max(1, screen.height() - m.top() - m.bottom()));
    const int x =
        std::clamp(client.left(), screen.left() + m.left(),
                   std::max(screen.left() + m.left(), screen.right() + 1 - m.right() - width));
    const int y =
        std::clamp(client.top(), screen.top() + m.top(),
                   std::max(screen.top() + m.top(), screen.bottom() + 1 - m.bottom() - height));
    return {x, y, width, height};
}
