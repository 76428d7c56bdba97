#include "platform/desktop/Desktop.h"
#include "platform/desktop/X11Connection.h"
#include "platform/text/Exception.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <chrono>
#include <thread>
#include <vector>

namespace plat::desktop {
namespace {

void RequireXTest(Display* d) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor))
        throw plat::Exception(QStringLiteral("the X11 display has no XTEST extension"));
}

// The lowest key that carries the keysym at any level of the first group: the key of a PC
// keyboard where several carry it (the keypad's decimal key before the keypad comma).
KeyCode KeyCodeOf(Display* d, unsigned long keysym) {
    int minCode = 0, maxCode = 0;
    XDisplayKeycodes(d, &minCode, &maxCode);
    for (int code = minCode; code <= maxCode; ++code)
        for (unsigned level = 0; level < 4; ++level)
            if (XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, level) == keysym)
                return static_cast<KeyCode>(code);
    throw plat::Exception(
        QStringLiteral("the X11 keyboard map has no key for keysym 0x%1").arg(keysym, 0, 16));
}

// The keysym the key gives with these modifiers.
KeySym Produced(Display* d, KeyCode code, unsigned modifiers) {
    unsigned consumed = 0;
    KeySym keysym = NoSymbol;
    if (!XkbLookupKeySym(d, code, modifiers, &consumed, &keysym))
        return NoSymbol;
    return keysym;
}

// The Num Lock modifier when the key gives the keysym only with it; 0 otherwise.
unsigned NumLockNeeded(Display* d, KeyCode code, unsigned long keysym) {
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success)
        return 0;
    const unsigned modifiers = XkbBuildCoreState(state.mods, state.group);
    if (Produced(d, code, modifiers) == keysym)
        return 0;
    const unsigned numLock = XkbKeysymToModifiers(d, XK_Num_Lock);
    if (numLock == 0 || Produced(d, code, modifiers | numLock) != keysym)
        return 0;
    return numLock;
}

// Locks the modifiers for its lifetime (a chord's Num Lock) and unlocks them at its end.
class ModifierLock {
  public:
    ModifierLock(Display* d, unsigned modifiers) : display_(d), modifiers_(modifiers) {
        if (modifiers_)
            XkbLockModifiers(display_, XkbUseCoreKbd, modifiers_, modifiers_);
    }
    ~ModifierLock() {
        if (modifiers_) {
            XkbLockModifiers(display_, XkbUseCoreKbd, modifiers_, 0);
            XSync(display_, False);
        }
    }
    ModifierLock(const ModifierLock&) = delete;
    ModifierLock& operator=(const ModifierLock&) = delete;

  private:
    Display* display_;
    unsigned modifiers_;
};

// One key event, handled by the server before this returns.
void FakeKey(Display* d, detail::ErrorTrap& trap, KeyCode code, bool press) {
    if (!XTestFakeKeyEvent(d, code, press ? True : False, CurrentTime) || !trap.Sync())
        throw plat::Exception(QStringLiteral("the X11 server refused a synthesised key event"));
}

} // namespace

int SendKeyStroke(unsigned long keysym) {
    const detail::X11Connection x;
    detail::ErrorTrap trap(x.get());
    Display* d = x.get();
    RequireXTest(d);
    const KeyCode code = KeyCodeOf(d, keysym);
    int sent = 0;
    if (XTestFakeKeyEvent(d, code, True, CurrentTime))
        ++sent;
    if (XTestFakeKeyEvent(d, code, False, CurrentTime))
        ++sent;
    return trap.Sync() ? sent : 0;
}

void SendKeyChord(std::span<const unsigned long> keysyms, int holdMs) {
    const detail::X11Connection x;
    detail::ErrorTrap trap(x.get());
    Display* d = x.get();
    RequireXTest(d);
    // Every key is looked up before the first press, so a missing key sends nothing.
    std::vector<KeyCode> codes;
    unsigned locked = 0;
    for (const unsigned long keysym : keysyms) {
        codes.push_back(KeyCodeOf(d, keysym));
        locked |= NumLockNeeded(d, codes.back(), keysym);
    }
    const ModifierLock lock(d, locked);
    std::size_t pressed = 0;
    try {
        for (; pressed < codes.size(); ++pressed)
            FakeKey(d, trap, codes[pressed], true);
        if (holdMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        while (pressed > 0) {
            FakeKey(d, trap, codes[pressed - 1], false);
            --pressed;
        }
    } catch (...) {
        // No key stays held down after a refused event.
        while (pressed > 0)
            XTestFakeKeyEvent(d, codes[--pressed], False, CurrentTime);
        XSync(d, False);
        throw;
    }
}

} // namespace plat::desktop
