#pragma once
// Finding the browser's window, for its developer tools.
#include "platform/desktop/Desktop.h"

#include <QtGlobal>

// The first visible top-level window without owner of the process; 0 when none qualifies.
// Throws plat::Exception when there is no X11 display to search.
plat::desktop::WindowId FindProcessMainWindow(quint32 pid);
