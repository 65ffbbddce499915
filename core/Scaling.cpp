/*
 * Sizes fonts and the window for a resolution, falling back to the design's values for unusable
 * input. Font height follows ppi itself; client height follows the text heights, with ppi only
 * deciding whether to scale.
 */
#include "core/Scaling.h"

#include <cmath>

namespace core {

namespace {

// The tallest window the window systems take (a signed 16-bit coordinate).
constexpr double TallestWindow = 32767;

// Halves go up, also below zero: 2.5 gives 3, -2.5 gives -2.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

}  // namespace

bool ScreenCanHave(double ppi) { return ppi > 0 && ppi <= MostPixelsPerInch; }

double UsablePixelsPerInch(double ppi) { return ScreenCanHave(ppi) ? ppi : DesignPixelsPerInch; }

int FontHeightAt(int designHeight, double ppi) {
    return RoundHalfUp(designHeight * UsablePixelsPerInch(ppi) / DesignPixelsPerInch);
}

int ScaledClientHeight(int designHeight, double ppi, double textHeight, double designTextHeight) {
    if (!ScreenCanHave(ppi) || (ppi >= 95 && ppi <= 103)) return designHeight;
    if (!(textHeight > 0) || textHeight == designTextHeight || !(designTextHeight > 0)) return designHeight;
    const double scaled = std::floor(designHeight * textHeight / designTextHeight + 0.5);
    // Checked as a double, before the cast, so NaN and huge results are caught too.
    if (!(scaled >= 1 && scaled <= TallestWindow)) return designHeight;
    return static_cast<int>(scaled);
}

}  // namespace core
