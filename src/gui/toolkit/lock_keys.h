#pragma once

// The state of the Caps Lock, Num Lock and Scroll Lock keys, for the status bar's indicators.

struct LockKeys
{
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool known = false; // false where the window system does not tell (then all are off)

    bool operator==(const LockKeys&) const = default;
};

// Asks the X server's keyboard indicators; cheap enough to call from an idle timer.
LockKeys currentLockKeys();
