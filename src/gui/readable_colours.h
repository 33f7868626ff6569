// Colours of texts that stay readable whatever palette the desktop gives: the design's colours
// hold on the design's light backgrounds, and a colour drawn on a palette colour is moved, in
// its own hue, towards black or white until it stands out from it enough to be read.
#pragma once

#include <QColor>
#include <QPalette>

namespace vorbel {

// The contrast a text keeps against its background: 4.5 to 1, the ratio of the common guideline
// for text of an ordinary size (WCAG 2, "contrast (minimum)").
inline constexpr double kReadableContrast = 4.5;
// A colour that marks a line among others (red for a refused frame): 3 to 1, the guideline's
// ratio for large text and marks, which the design's red on white (4 to 1) meets.
inline constexpr double kMarkContrast = 3.0;

// The luminance of a colour as the eye weighs its red, green and blue (0 black, 1 white).
double RelativeLuminance(const QColor& colour);
// From 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// A palette whose background of the role is darker than its text: the fields (Base, Text) or
// the window (Window, WindowText).
bool IsDarkPalette(const QPalette& palette, QPalette::ColorRole background = QPalette::Base,
                   QPalette::ColorRole text = QPalette::Text);
// The colour mixed with another: part 0 is the colour itself, 1 the other.
QColor Mixed(const QColor& colour, const QColor& other, double part);
// The ink as it is when it stands out from the background by minimum; otherwise mixed with black
// or white, whichever stands out more, just enough to.
QColor ReadableOn(const QColor& ink, const QColor& background, double minimum = kReadableContrast);

}  // namespace vorbel
