// Pixels: pictures of the screen, and looks at them that wait for meaning.
#include "tests/e2e/Harness.h"

#include <X11/Xutil.h>

#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/StripColors.h"

namespace e2e {

Image Grab(int x, int y, int width, int height) { return Grab(Dpy(), x, y, width, height); }

// The swap leaves red in the low byte of each pixel, the order Image::Save writes out. Pixels are
// stored row by row, so (i, j) sits at j * width + i.
Image Grab(Display* dpy, int x, int y, int width, int height) {
    Image img;
    img.x = x;
    img.y = y;
    img.width = width;
    img.height = height;
    img.px.assign(static_cast<std::size_t>(width * height), 0);
    XImage* xi = XGetImage(dpy, DefaultRootWindow(dpy), x, y, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!xi) throw std::runtime_error("XGetImage failed");
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i) img.px[static_cast<std::size_t>(j * width + i)] = halora_test::SwapRedBlue(static_cast<std::uint32_t>(XGetPixel(xi, i, j)));
    XDestroyImage(xi);
    return img;
}

// Returns the first look without a fault. A faulty one is returned only once at least `grabs`
// looks have failed and `span` has passed, so neither a few slow grabs nor many quick ones end the
// wait alone.
Look LookFor(const std::function<Image()>& grab, const std::function<std::string(const Image&)>& fault,
             milliseconds span, int grabs) {
    const auto first = Clock::now();
    for (int wrong = 1;; ++wrong) {
        Look look;
        look.picture = grab();
        look.fault = fault(look.picture);
        if (look.fault.empty() || (wrong >= grabs && Clock::now() - first >= span)) return look;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

std::optional<Image> Settled(int x, int y, int width, int height, milliseconds timeout) {
    Image last = Grab(x, y, width, height);
    int same = 0;
    const bool ok = WaitFor([&] {
        Image now = Grab(x, y, width, height);
        // Two matches in a row mean three equal pictures, about 60 ms apart from first to last;
        // one change starts the count again.
        same = now == last ? same + 1 : 0;
        last = std::move(now);
        return same >= 2;
    }, timeout, milliseconds(30));
    if (!ok) return std::nullopt;
    return last;
}

// Three distinct colours count as drawn, so a blank area or one with a plain two-colour pattern
// does not.
bool Drawn(const Image& img) {
    std::set<std::uint32_t> colours;
    for (const std::uint32_t p : img.px)
        if (colours.insert(p).second && colours.size() >= 3) return true;
    return false;
}

std::optional<Image> SettledDrawn(int x, int y, int width, int height, milliseconds timeout) {
    std::optional<Image> img;
    // The timeout is looked at only between calls to Settled, so a call under way can run past it.
    WaitFor([&] { return (img = Settled(x, y, width, height)) && Drawn(*img); }, timeout);
    // The wait may end on a settled but undrawn picture, hence the second check.
    return img && Drawn(*img) ? img : std::nullopt;
}

std::string Compare(const Image& got, const Image& want, const std::string& name) {
    if (got == want) return {};
    std::string s = name + ": " + std::to_string(got.width) + "x" + std::to_string(got.height) + " against " +
                    std::to_string(want.width) + "x" + std::to_string(want.height);
    // Pixels are counted only for equal sizes, since otherwise one index would mean different
    // places in the two pictures.
    if (got.width == want.width && got.height == want.height) {
        int n = 0;
        for (std::size_t i = 0; i < got.px.size(); ++i) n += got.px[i] != want.px[i];
        s += ", " + std::to_string(n) + " pixels differ";
    }
    return s + " (" + got.Save(name + "-program") + ", " + want.Save(name + "-expected") + ")";
}

std::string Image::Save(const std::string& name) const {
    const std::string path = Session::Get().WorkDir() + "/" + name + ".ppm";
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << width << " " << height << "\n255\n";
    for (auto p : px) {
        const char rgb[3] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                             static_cast<char>((p >> 16) & 0xFF)};
        f.write(rgb, 3);
    }
    return path;
}

// Reads the file's first image, taken to be 16x16 with 32 bits a pixel. A missing or short file
// makes at() throw.
std::vector<std::uint32_t> IconFilePixels() {
    std::ifstream f(std::string(HALORA_SOURCE_DIR) + "/res/Halora.ico", std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(f), {}};
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | b.at(at + 3) << 24);
    };
    // The 6-byte file header is followed by the first entry, whose byte 12 holds the image's
    // offset; the image begins with its own header's size, which is skipped to reach the pixels.
    const std::size_t image = u32(6 + 12), pixels = image + u32(image);  // after the BITMAPINFOHEADER
    std::vector<std::uint32_t> out(16 * 16);
    // The top left pixel, x = 0 and y = 0, is therefore read (15 * 16 + 0) * 4 = 960 bytes into
    // the pixels.
    for (int y = 0; y < 16; ++y)  // stored bottom-up, BGRA
        for (int x = 0; x < 16; ++x)
            out[static_cast<std::size_t>(y * 16 + x)] = u32(pixels + static_cast<std::size_t>(((15 - y) * 16 + x) * 4));
    return out;
}

}  // namespace e2e
