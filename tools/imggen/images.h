// The five pictures of NIMBRA and the icon theme's sizes of its icon. Each function draws one
// picture from scratch; the same build always gives the same pixels.
#pragma once

#include <QByteArray>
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
// The application icon drawn at size x size pixels, for the icon theme.
QImage logo_at(int size);
// The application icon as an SVG document, for the icon theme's scalable size.
QByteArray logo_svg();

} // namespace imggen
