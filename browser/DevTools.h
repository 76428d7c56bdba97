#pragma once
// The browser's developer tools, opened by pressing F12 in the browser's window.
#include "platform/desktop/Desktop.h"

#include <QtGlobal>

// The browser's main window as ShowDevTools last found it; 0 at start.
extern plat::desktop::WindowId hChromeWnd;

// The first visible top-level window without owner of the process; 0 when none qualifies.
// Throws plat::Exception when there is no X11 display to search.
plat::desktop::WindowId FindProcessMainWindow(quint32 pid);
