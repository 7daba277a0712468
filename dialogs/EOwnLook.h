// The engine's own look of its windows (DlgOwnLook): the colours of the
// caption band, the frame and the caption text, active and inactive, and the
// background. Colour values are 24-bit with blue in the high byte, as a
// COLORREF holds them. Pure: no windows.h.
#pragma once

#include <cstdint>
#include <vector>

using TColourValue = std::uint32_t;

// The dialogs' background with the own look (the system's button face
// without it).
inline constexpr TColourValue kOwnLookBackground = 13160660;
// One stripe of the caption band is this many pixels high; a band of caption
// height h has h / kCaptionPixelsPerStripe stripes.
inline constexpr int kStripeHeight = 2;
inline constexpr int kCaptionPixelsPerStripe = 5;
// Each stripe's colour components are the previous stripe's times this.
inline constexpr double kStripeDarkening = 0.96;
// The caption text starts this far from the band's left edge.
inline constexpr int kCaptionTextLeft = 4;

struct TOwnLookColours {
  TColourValue FirstStripe;
  TColourValue FrameLine;  // the frame's outline
  TColourValue FrameFill;  // the rest of the frame
  TColourValue CaptionText;
  bool Shadow;  // the text has a shadow one pixel to its right
  TColourValue ShadowColour;
};
TOwnLookColours OwnLookColours(bool active);

// Each component times `factor`, rounded, at most 255.
TColourValue ScaledColour(TColourValue colour, double factor);

// The stripes of a caption band `captionHeight` pixels high, top down: the
// first is `first`, each next one ScaledColour of the one before.
std::vector<TColourValue> CaptionStripes(TColourValue first, int captionHeight);
