// The five pictures of NIMBRA. Each function draws one picture from scratch; the same build
// always gives the same pixels.
#pragma once

#include <QImage>

namespace imggen {

// 800 x 600 times `scale`, the light warm background of the layout converter.
QImage light_background(double scale = 1);
// 800 x 600 times `scale`, the night-teal background of the smiley explainer and its settings.
QImage dark_background(double scale = 1);
// 224 x 72, a wide near-black chevron pointing down, on transparency.
QImage arrow();
// 256 x 256, a white gear with a hole, on transparency.
QImage wheel();
// 256 x 256, the application icon, on transparency.
QImage logo();

} // namespace imggen
