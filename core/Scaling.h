#pragma once
// How a window drawn at 96 pixels per inch is sized on a screen of another
// resolution: the client height follows the height of a line of text in the
// window's font, so that the strip keeps its size beside the text around it.

namespace core {

constexpr int DesignPixelsPerInch = 96;
// The most pixels per inch a screen is taken to have: ten times the design's.
constexpr int MostPixelsPerInch = 10 * DesignPixelsPerInch;

// Whether a screen can have `ppi` pixels per inch: more than 0, at most
// MostPixelsPerInch. A front end treats any other value as DesignPixelsPerInch.
bool ScreenCanHave(double ppi);

// `ppi` if a screen can have it, else DesignPixelsPerInch.
double UsablePixelsPerInch(double ppi);

// The height in pixels of a font `designHeight` pixels high at 96 pixels per
// inch, at `ppi`: scaled and rounded half up.
int FontHeightAt(int designHeight, double ppi);

// The client height of a window `designHeight` rows high at 96 pixels per
// inch, on a screen of `ppi`:
//  - unchanged from 95 to 103 pixels per inch, and at a resolution no screen
//    has (see ScreenCanHave);
//  - otherwise scaled by `textHeight`, the height of a line of text in the
//    window's font at `ppi`, over `designTextHeight`, its height at 96;
//    rounded half up. A text height of 0 or less, or the design's own,
//    leaves the height unchanged, and so does a result no window can have
//    (more than 32767 rows).
int ScaledClientHeight(int designHeight, double ppi, double textHeight, double designTextHeight);

}  // namespace core
