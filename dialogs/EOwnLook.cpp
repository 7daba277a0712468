/*
 * Provides the own-look colours of the caption band, frame and caption text for an active or
 * inactive window, and derives the caption band's stripes. Each stripe is the one above it with
 * every component scaled by kStripeDarkening.
 */
#include "dialogs/EOwnLook.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColourValue kActiveStripe = 12753794;
constexpr TColourValue kInactiveStripe = 9934743;
constexpr TColourValue kActiveFrameLine = 4210752;
constexpr TColourValue kInactiveFrameLine = 3158064;
constexpr TColourValue kActiveFrameFill = 8421504;
constexpr TColourValue kInactiveFrameFill = 6316128;
constexpr TColourValue kActiveCaptionText = 0xFFFFFF;
constexpr TColourValue kInactiveCaptionText = 14737632;
constexpr TColourValue kCaptionShadow = 2236962;

}  // namespace

// An active window gets the bright stripe, frame and text colours and a text shadow; an inactive
// one gets the dimmer set with Shadow false and ShadowColour 0.
TOwnLookColours OwnLookColours(bool active) {
  if (active) {
    return {kActiveStripe, kActiveFrameLine, kActiveFrameFill, kActiveCaptionText,
            true,          kCaptionShadow};
  }
  return {kInactiveStripe, kInactiveFrameLine, kInactiveFrameFill, kInactiveCaptionText, false, 0};
}

TColourValue ScaledColour(TColourValue colour, double factor) {
  TColourValue out = 0;
  // Only the three low bytes are visited (shifts 0, 8, 16), so any bits above 24 are dropped. For
  // example, a component of 255 times 0.96 is 244.8, which rounds to 245; with a factor above 1
  // the result is clamped at 255.
  for (int shift = 0; shift <= 16; shift += 8) {
    const double component = ((colour >> shift) & 0xFF) * factor;
    const auto scaled = static_cast<TColourValue>(std::min(255.0, std::round(component)));
    out |= scaled << shift;
  }
  return out;
}

std::vector<TColourValue> CaptionStripes(TColourValue first, int captionHeight) {
  std::vector<TColourValue> stripes;
  TColourValue colour = first;
  // The stripe count uses integer division: a 22-pixel caption gives 22 / 5 = 4 stripes, and a
  // caption under 5 pixels gives none.
  for (int i = 0; i < captionHeight / kCaptionPixelsPerStripe; ++i) {
    stripes.push_back(colour);
    colour = ScaledColour(colour, kStripeDarkening);
  }
  return stripes;
}
