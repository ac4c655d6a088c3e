// The display's digit images: seven-segment figures of 8 by 15 pixels with
// lit segments white and unlit ones dark grey, and a colon. Every digit is
// opaque over all seven segments (one shared mask), so a digit drawn over
// another hides it completely; the rest of an image is transparent.
#pragma once

#include <QPixmap>

namespace seven_segment {

inline constexpr int WIDTH = 8;
inline constexpr int HEIGHT = 15;
inline constexpr int COLON = 10; // image index after the ten digits

// Image 0-9 (a digit) or COLON, drawn for a screen of the given pixel ratio.
const QPixmap& image(int index, qreal devicePixelRatio);

} // namespace seven_segment
