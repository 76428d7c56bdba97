#include "platform/desktop/Desktop.h"
#include "platform/desktop/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <memory>
#include <vector>

namespace plat::desktop {
namespace {

using detail::ErrorTrap;
using detail::X11Connection;

// Frames of a window manager without a client list stand between the root and its clients; they
// are searched this deep.
constexpr int kMaxTreeDepth = 3;

struct XFreer {
    void operator()(unsigned char* data) const {
        if (data)
            XFree(data);
    }
};

// The values of a property of format 32 and the given type; empty when it is absent.
std::vector<unsigned long> LongProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1L << 16, False, type, &actualType, &format, &count,
                           &after, &data) != Success)
        return {};
    const std::unique_ptr<unsigned char, XFreer> owner(data);
    if (!data || actualType != type || format != 32)
        return {};
    const auto* values = reinterpret_cast<const unsigned long*>(data); // format 32 comes as longs
    return {values, values + count};
}

bool HasProperty(Display* display, Window window, Atom property) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType,
                                          &actualType, &format, &count, &after, &data);
    const std::unique_ptr<unsigned char, XFreer> owner(data);
    return status == Success && actualType != None;
}

struct Search {
    const X11Connection& x;
    qint64 pid;
    Atom wmPid = x.atom("_NET_WM_PID");
    Atom wmState = x.atom("WM_STATE");

    bool qualifies(Window window) const {
        Display* d = x.get();
        const auto pids = LongProperty(d, window, wmPid, XA_CARDINAL);
        if (pids.empty() || static_cast<qint64>(pids.front()) != pid)
            return false;
        Window owner = None;
        if (XGetTransientForHint(d, window, &owner) && owner != None && owner != x.root())
            return false;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, window, &attributes))
            return false;
        if (attributes.override_redirect || attributes.c_class != InputOutput)
            return false;
        if (attributes.map_state == IsViewable)
            return true;
        const auto state = LongProperty(d, window, wmState, wmState);
        return !state.empty() && state.front() == IconicState;
    }

    // Children from the topmost down; a client's own children are not top-level windows.
    Window inTree(Window parent, int depth) const {
        Window rootReturn = None, parentReturn = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(x.get(), parent, &rootReturn, &parentReturn, &children, &count))
            return None;
        const std::unique_ptr<unsigned char, XFreer> owner(reinterpret_cast<unsigned char*>(children));
        for (unsigned int i = count; i-- > 0;) {
            const Window child = children[i];
            if (qualifies(child))
                return child;
            const bool isClient = HasProperty(x.get(), child, wmPid) || HasProperty(x.get(), child, wmState);
            if (!isClient && depth < kMaxTreeDepth)
                if (const Window found = inTree(child, depth + 1))
                    return found;
        }
        return None;
    }
};

} // namespace

WindowId FindProcessWindow(qint64 pid) {
    if (pid <= 0)
        return 0;
    const X11Connection x;
    const ErrorTrap trap(x.get());
    const Search search{x, pid};
    // The stacking list runs from the bottom up; the plain list is the fallback.
    auto clients = LongProperty(x.get(), x.root(), x.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    if (!clients.empty()) {
        for (auto it = clients.rbegin(); it != clients.rend(); ++it)
            if (search.qualifies(*it))
                return *it;
        return 0;
    }
    clients = LongProperty(x.get(), x.root(), x.atom("_NET_CLIENT_LIST"), XA_WINDOW);
    if (!clients.empty()) {
        for (const unsigned long window : clients)
            if (search.qualifies(window))
                return window;
        return 0;
    }
    return search.inTree(x.root(), 1);
}

bool IsWindow(WindowId window) {
    if (window == 0)
        return false;
    const X11Connection x;
    ErrorTrap trap(x.get());
    XWindowAttributes attributes{};
    const bool found = XGetWindowAttributes(x.get(), window, &attributes) != 0;
    return trap.Sync() && found;
}

} // namespace plat::desktop
