#pragma once

// Where a window of the program opens beside the main window (the athletes window): right of
// it when the screen has room for it at its least size, else left of it, else over its view,
// leaving its menus, toolbars and status bar in sight; never off the screen. Sizes are clients'
// (without the window manager's frame); the frame is taken to be as thick as the main window's.
// Pure functions.

#include <QRect>
#include <QSize>

struct BesidePlacement
{
    QRect mainFrame;      // the main window with its frame
    QRect mainClient;     // without it
    int contentTop = 0;   // the top of its view, below the menus and toolbars (screen coordinates)
    int statusBarTop = 0; // the top of its status bar
    QSize wanted;         // the window's size when there is room
    QSize minimum;        // the least it may have beside the main window
    QRect screen;         // the screen's area for windows
};

// The window's client geometry.
QRect placeBeside(const BesidePlacement& p);

// A geometry kept from an earlier run, moved and shrunk as needed to lie on the screen with its
// frame (frameLike: any window's frame and client, for the frame's thickness).
QRect keepOnScreen(const QRect& client, const QRect& frameLike, const QRect& clientLike,
                   const QRect& screen);
