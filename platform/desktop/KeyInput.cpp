#include "platform/desktop/Desktop.h"
#include "platform/desktop/X11Connection.h"
#include "platform/text/Exception.h"

#include <X11/extensions/XTest.h>

namespace plat::desktop {

int SendKeyStroke(unsigned long keysym) {
    const detail::X11Connection x;
    detail::ErrorTrap trap(x.get());
    Display* d = x.get();
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor))
        throw plat::Exception(QStringLiteral("the X11 display has no XTEST extension"));
    const KeyCode code = XKeysymToKeycode(d, static_cast<KeySym>(keysym));
    if (code == 0)
        throw plat::Exception(
            QStringLiteral("the X11 keyboard map has no key for keysym 0x%1").arg(keysym, 0, 16));
    int sent = 0;
    if (XTestFakeKeyEvent(d, code, True, CurrentTime))
        ++sent;
    if (XTestFakeKeyEvent(d, code, False, CurrentTime))
        ++sent;
    return trap.Sync() ? sent : 0;
}

} // namespace plat::desktop
