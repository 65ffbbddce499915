// X windows: the tree, their places and classes, their properties.
#include "tests/e2e/Harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>

namespace e2e {

namespace {

// Goes depth first and lists each window before those below it, siblings from the bottom of the
// stack to the top, as XQueryTree returns them. `w` itself is not listed.
void Walk(Window w, std::vector<XWin>& out) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(Dpy(), w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
        if (auto d = Describe(kids[i])) out.push_back(*d);
        Walk(kids[i], out);
    }
    if (kids) XFree(kids);
}

// Like Walk, but only into viewable windows: a window that is not viewable
// has nothing viewable below it. (x, y) is the absolute place of w's inside.
void WalkViewable(Window w, int x, int y, std::vector<XWin>& out) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(Dpy(), w, &root, &parent, &kids, &n)) return;
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a{};
        // Skipping the window skips its whole subtree, which saves the requests for it.
        if (!XGetWindowAttributes(Dpy(), kids[i], &a) || a.map_state != IsViewable) continue;
        XWin d;
        d.id = kids[i];
        // a.x is the outer corner of the border, counted from the parent's inside. With the
        // parent's inside at 100, a.x 10 and a border of 2, the window's inside starts at 112,
        // which is then the base for its children.
        d.x = x + a.x + a.border_width;
        d.y = y + a.y + a.border_width;
        d.width = a.width;
        d.height = a.height;
        d.viewable = true;
        d.overrideRedirect = a.override_redirect;
        XClassHint hint{};
        if (XGetClassHint(Dpy(), kids[i], &hint)) {
            if (hint.res_class) d.resClass = hint.res_class;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
        out.push_back(d);
        WalkViewable(kids[i], d.x, d.y, out);
    }
    if (kids) XFree(kids);
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast to unsigned char first.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// Returns nothing when the window's attributes cannot be read.
std::optional<XWin> Describe(Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(Dpy(), w, &a)) return std::nullopt;
    XWin d;
    d.id = w;
    d.width = a.width;
    d.height = a.height;
    d.viewable = a.map_state == IsViewable;
    d.overrideRedirect = a.override_redirect;
    Window child;
    // Translating the window's own (0, 0) to the root gives the place of its inside, without the
    // border, the same point that WalkViewable adds up.
    XTranslateCoordinates(Dpy(), w, a.root, 0, 0, &d.x, &d.y, &child);
    XClassHint hint{};
    if (XGetClassHint(Dpy(), w, &hint)) {
        if (hint.res_class) d.resClass = hint.res_class;
        // Xlib allocates both strings, and the caller must free each one.
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
    }
    return d;
}

std::vector<XWin> AllWindows() {
    std::vector<XWin> out;
    Walk(Session::Get().Root(), out);
    return out;
}

// Takes in hidden windows too, and ignores case in the class name.
std::vector<XWin> WindowsOfClass(const std::string& resClass) {
    std::vector<XWin> out;
    for (auto& w : AllWindows())
        if (Lower(w.resClass) == Lower(resClass)) out.push_back(w);
    return out;
}

std::vector<XWin> ViewableWindowsOfClass(const std::string& resClass) {
    std::vector<XWin> all, out;
    WalkViewable(Session::Get().Root(), 0, 0, all);
    for (auto& w : all)
        if (Lower(w.resClass) == Lower(resClass)) out.push_back(w);
    return out;
}

OtherWindow::OtherWindow(int x, int y, int width, int height, bool overrideRedirect, unsigned long colour) {
    XSetWindowAttributes a{};
    a.override_redirect = overrideRedirect ? True : False;
    a.background_pixel = colour;
    id_ = XCreateWindow(Dpy(), Session::Get().Root(), x, y, static_cast<unsigned>(width),
                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWOverrideRedirect | CWBackPixel, &a);
    // XClassHint wants char*, but XSetClassHint only reads the strings.
    XClassHint hint{const_cast<char*>("other"), const_cast<char*>("Other")};
    XSetClassHint(Dpy(), id_, &hint);
    XSizeHints size{};
    // The US flags present the place and size as the user's choice, which window managers tend to
    // keep where they might override a program's own.
    size.flags = USPosition | USSize | PPosition | PSize;
    size.x = x, size.y = y, size.width = width, size.height = height;
    XSetWMNormalHints(Dpy(), id_, &size);
    XMapRaised(Dpy(), id_);
    // Waits until the X server has handled the requests. A window manager may still have to map a
    // window that is not override-redirect, so it need not be viewable yet.
    XSync(Dpy(), False);
}

void OtherWindow::Move(int x, int y) {
    XMoveWindow(Dpy(), id_, x, y);
    XSync(Dpy(), False);
}

void OtherWindow::Close() {
    if (!id_) return;
    XDestroyWindow(Dpy(), id_);
    XSync(Dpy(), False);
    // Makes a second Close do nothing.
    id_ = 0;
}

// Climbs until the parent is the root, so for a window that the window manager has put in a frame
// this is the frame. The root has parent 0 and is returned itself; if the tree cannot be read, the
// last window reached is.
Window TopAncestor(Window w) {
    const Window rootWin = Session::Get().Root();
    for (;;) {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(Dpy(), w, &root, &parent, &kids, &n)) return w;
        if (kids) XFree(kids);
        if (parent == rootWin || parent == 0) return w;
        w = parent;
    }
}

Atom AtomNamed(const char* name) { return XInternAtom(Dpy(), name, False); }

// `length` counts 32-bit units, so 4096 reads up to 16384 bytes, and anything beyond is left out.
// `data` is freed after `use` returns, so `use` must copy what it keeps.
bool ReadProperty(Window w, const char* name, Atom type, long length,
                  const std::function<void(int format, unsigned long n, const unsigned char* data)>& use) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    // A missing property also comes back as Success, with no data, hence the second test.
    if (XGetWindowProperty(Dpy(), w, AtomNamed(name), 0, length, False, type, &actual, &format, &n, &after, &data) !=
            Success || !data)
        return false;
    use(format, n, data);
    XFree(data);
    return true;
}

// Empty when the property is missing or its items are not bytes.
std::string Utf8Property(Window w, const char* name) {
    std::string s;
    ReadProperty(w, name, AnyPropertyType, 4096, [&](int format, unsigned long n, const unsigned char* data) {
        if (format == 8) s.assign(reinterpret_cast<const char*>(data), n);
    });
    return s;
}

std::vector<unsigned long> ListProperty(Window w, const char* name, Atom type, long length) {
    std::vector<unsigned long> out;
    // Xlib hands format-32 items as longs.
    ReadProperty(w, name, type, length, [&](int format, unsigned long n, const unsigned char* data) {
        if (format != 32) return;
        // On 64-bit Linux each item therefore takes 8 bytes, not the 4 that format 32 suggests.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + n);
    });
    return out;
}

std::vector<Atom> AtomListProperty(Window w, const char* name) { return ListProperty(w, name, XA_ATOM, 1024); }

std::optional<Window> WindowProperty(Window w, const char* name) {
    // At most one item is read, so a longer list gives its first window, and only an empty result
    // is turned away.
    const auto list = ListProperty(w, name, XA_WINDOW, 1);
    if (list.size() != 1) return std::nullopt;
    return list[0];
}

std::optional<Window> TransientFor(Window w) {
    Window t = 0;
    // A hint that names window 0 counts as none.
    if (XGetTransientForHint(Dpy(), w, &t) && t) return t;
    return std::nullopt;
}

bool HasAtom(Window w, const char* prop, const char* atomName) {
    const auto list = AtomListProperty(w, prop);
    return std::find(list.begin(), list.end(), AtomNamed(atomName)) != list.end();
}

}  // namespace e2e
