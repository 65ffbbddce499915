// Input: the pointer and the keyboard (XTest), and what a taskbar asks for.
#include "tests/e2e/Harness.h"

#include <X11/extensions/XTest.h>

#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

void MoveMouse(Display* dpy, int x, int y) {
    // Screen -1 leaves the pointer on the screen it is on. The last argument is a delay, and
    // CurrentTime is 0, so the event goes out at once. The XSync below returns only when the
    // server has taken it.
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XSync(dpy, False);
}

void Button(Display* dpy, unsigned button, bool down) {
    // Only a press on the session's own display waits, and the wait throws if the window manager
    // stays busy. Releases and other displays go straight out.
    if (down && dpy == Dpy()) Session::Get().AwaitWindowManager();
    XTestFakeButtonEvent(dpy, button, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

void Click(Display* dpy, int x, int y, unsigned button) {
    // A button event carries no position, so the pointer has to be there first. The press then
    // waits until the window manager has handled this motion too.
    MoveMouse(dpy, x, y);
    Button(dpy, button, true);
    Button(dpy, button, false);
}

void Key(Display* dpy, const char* keysymName) {
    // A name that X does not know becomes NoSymbol, which has no key code, so a misspelt name and
    // a key missing from the keyboard both end in the throw.
    const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keysymName));
    if (!code) throw std::runtime_error(std::string("no key for ") + keysymName);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XSync(dpy, False);
}

void DragPath(Display* dpy, int x, int y, int dx, int dy) {
    for (int step = 1; step <= 10; ++step) {
        // Multiplying before dividing keeps the rounding from adding up: a dx of 25 gives 2, 5, 7
        // and so on, and step 10 lands exactly on 25.
        MoveMouse(dpy, x + dx * step / 10, y + dy * step / 10);
        std::this_thread::sleep_for(milliseconds(10));
    }
}

bool WaitFocus(Window w, milliseconds timeout) {
    // The focus may be on a client or a child of it while `w` is the frame, or the other way
    // round, so both sides are compared by their top ancestors.
    const Window top = TopAncestor(w);
    return WaitFor([&] {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(Dpy(), &f, &revert);
        // No focus (0) and PointerRoot are not windows and must not reach TopAncestor.
        return f != 0 && f != PointerRoot && TopAncestor(f) == top;
    }, timeout);
}

std::pair<int, int> Pointer() {
    Window root, child;
    int rx = 0, ry = 0, wx, wy;
    unsigned mask;
    XQueryPointer(Dpy(), Session::Get().Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

namespace {

std::string Named(Window w) {
    if (w == 0) return "none";
    if (w == PointerRoot) return "the pointer's root";
    std::ostringstream os;
    os << "0x" << std::hex << w << std::dec;
    // If the window has gone by now, the text is its number alone.
    if (const auto d = Describe(TopAncestor(w))) {
        std::string cls = d->resClass;
        for (const auto& c : AllWindows())  // the class is on the client, below a frame
            if (cls.empty() && TopAncestor(c.id) == d->id && !c.resClass.empty()) cls = c.resClass;
        os << " (" << (cls.empty() ? "no class" : cls) << ", " << d->width << " x " << d->height << " at " << d->x
           << "," << d->y << (d->viewable ? "" : ", not viewable") << ")";
    }
    return os.str();
}

}  // namespace

std::string InputState() {
    Window root = 0, child = 0, focus = 0;
    int rx = 0, ry = 0, wx, wy, revert = 0;
    unsigned mask = 0;
    XQueryPointer(Dpy(), Session::Get().Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    XGetInputFocus(Dpy(), &focus, &revert);
    std::ostringstream os;
    // The mask keeps the bits of buttons 1 to 5 and drops the modifier keys: button 1 held reads
    // 0x100, button 3 reads 0x400.
    os << "pointer at " << rx << "," << ry << ", buttons held 0x" << std::hex << (mask & 0x1f00) << std::dec
       << ", over " << (child ? Named(child) : "the root") << "; focus on " << Named(focus);
    return os.str();
}

// ---- what a taskbar does ------------------------------------------------------------

namespace {

// A request to the window manager about `w`, as pagers and taskbars send it.
void SendToWindowManager(Window w, const char* message, long l0, long l1) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(Dpy(), message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    // The event goes to the root, where the window manager listens with these masks; the window it
    // is about is named only inside the message.
    XSendEvent(Dpy(), Session::Get().Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(Dpy(), False);
}

// The source indication of the window manager protocol (EWMH): 2 stands for a pager or taskbar
// acting for the user, 1 for an ordinary application.
constexpr long FromTaskbar = 2;

}  // namespace

// The two messages order their fields differently: activation has the source first and then the
// time, closing the time first.
void TaskbarActivate(Window w) { SendToWindowManager(w, "_NET_ACTIVE_WINDOW", FromTaskbar, CurrentTime); }
void TaskbarClose(Window w) { SendToWindowManager(w, "_NET_CLOSE_WINDOW", CurrentTime, FromTaskbar); }

MoveRequestWatch::MoveRequestWatch() : dpy_(XOpenDisplay(Session::Get().DisplayName().c_str())) {
    if (!dpy_) throw std::runtime_error("no second connection to the X server");
    atom_ = XInternAtom(dpy_, "_NET_WM_MOVERESIZE", False);
    // Client messages sent to the root with the substructure masks reach this connection as well
    // as the window manager. The XSync puts the selection in force before the constructor returns,
    // so no later request is missed.
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
}

MoveRequestWatch::~MoveRequestWatch() { XCloseDisplay(dpy_); }

bool MoveRequestWatch::Wait(milliseconds timeout) {
    return WaitFor([&] {
        // Requests that came before this call are still queued and count. Events up to the match
        // are used up, so a second Wait needs another request. The window that asked is not looked
        // at.
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == ClientMessage && e.xclient.message_type == atom_) return true;
        }
        return false;
    }, timeout, milliseconds(1));
}

WindowManagerEcho::WindowManagerEcho(const std::string& displayName) : dpy_(XOpenDisplay(displayName.c_str())) {
    if (!dpy_) throw std::runtime_error("no second connection to the X server");
    // Never mapped: the window manager only works out the frame it would give it.
    window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(dpy_, window_, PropertyChangeMask);
    extents_ = XInternAtom(dpy_, "_NET_FRAME_EXTENTS", False);
    request_ = XInternAtom(dpy_, "_NET_REQUEST_FRAME_EXTENTS", False);
    XSync(dpy_, False);
}

// Closing the connection also destroys the window made on it.
WindowManagerEcho::~WindowManagerEcho() { XCloseDisplay(dpy_); }

bool WindowManagerEcho::CaughtUp(milliseconds timeout) {
    // Removes the previous answer. The deletion raises a PropertyNotify of its own, which the loop
    // below throws away with any older answer already queued, so that only a fresh one counts.
    XDeleteProperty(dpy_, window_, extents_);
    XSync(dpy_, False);
    while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window_;
    request.xclient.message_type = request_;
    request.xclient.format = 32;
    XSendEvent(dpy_, DefaultRootWindow(dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XSync(dpy_, False);
    return WaitFor([&] {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
            // The state tells a value being set from a deletion.
            if (e.type == PropertyNotify && e.xproperty.atom == extents_ && e.xproperty.state == PropertyNewValue)
                return true;
        }
        return false;
    }, timeout, milliseconds(1));
}

}  // namespace e2e
