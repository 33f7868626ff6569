/*
 * Measures how far two colours stand apart and moves an ink away from a background it is too close
 * to. ReadableOn tests the ink with ContrastRatio and then tries Mixed colours in small steps;
 * nothing is kept between calls.
 */
#include "gui/readable_colours.h"

#include <algorithm>
#include <cmath>

namespace vorbel {

namespace {

// Undoes the sRGB curve for a channel of 0 to 1, since luminances add up in linear light.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Steps of the mix towards black or white: 20 are finer than the eye tells apart in a text.
constexpr int kMixSteps = 20;

}  // namespace

double RelativeLuminance(const QColor& colour) {
  return 0.2126 * Linear(colour.redF()) + 0.7152 * Linear(colour.greenF()) +
         0.0722 * Linear(colour.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
  const double first = RelativeLuminance(a);
  const double second = RelativeLuminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter: white and black
  // give 1.05 / 0.05 = 21.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

bool IsDarkPalette(const QPalette& palette, QPalette::ColorRole background,
                   QPalette::ColorRole text) {
  return RelativeLuminance(palette.color(background)) < RelativeLuminance(palette.color(text));
}

QColor Mixed(const QColor& colour, const QColor& other, double part) {
  const auto mix = [part](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * part));
  };
  return QColor(mix(colour.red(), other.red()), mix(colour.green(), other.green()),
                mix(colour.blue(), other.blue()));
}

QColor ReadableOn(const QColor& ink, const QColor& background, double minimum) {
  if (ContrastRatio(ink, background) >= minimum) return ink;
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  const QColor extreme =
      ContrastRatio(white, background) > ContrastRatio(black, background) ? white : black;
  // Step 20 would be the extreme itself, so the loop ends at 19. The extreme is returned even when
  // a high minimum is out of its reach.
  for (int step = 1; step < kMixSteps; ++step) {
    const QColor mixed = Mixed(ink, extreme, static_cast<double>(step) / kMixSteps);
    if (ContrastRatio(mixed, background) >= minimum) return mixed;
  }
  return extreme;
}

}  // namespace vorbel
