#include "gui/toolkit/lock_keys.h"

#include <QGuiApplication>

#include <dlfcn.h>

namespace {

// libX11 is loaded at run time, so that the program needs it only where there is an X server
// (Qt itself talks to X through xcb and does not report the lock keys).
struct X11Indicators
{
    using OpenDisplay = void* (*)(const char*);
    using GetIndicatorState = int (*)(void*, unsigned int, unsigned int*);

    void* library = nullptr;
    void* display = nullptr;
    GetIndicatorState getState = nullptr;

    X11Indicators()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!library)
            return;
        auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
        getState = reinterpret_cast<GetIndicatorState>(dlsym(library, "XkbGetIndicatorState"));
        if (open && getState)
            display = open(nullptr);
    }
};

constexpr unsigned int kUseCoreKeyboard = 0x0100;

} // namespace

LockKeys currentLockKeys()
{
    static X11Indicators x11; // one connection for the life of the program
    LockKeys keys;
    if (!x11.display)
        return keys;
    unsigned int state = 0;
    if (x11.getState(x11.display, kUseCoreKeyboard, &state) != 0)
        return keys;
    // The usual indicator order of X keyboards: Caps Lock, Num Lock, Scroll Lock.
    keys.caps = state & 1u;
    keys.num = state & 2u;
    keys.scroll = state & 4u;
    keys.known = true;
    return keys;
}
