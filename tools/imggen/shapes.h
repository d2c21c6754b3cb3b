// Palette, noise and the shared motifs that the NIMBRA pictures are drawn from.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <cstdint>

namespace imggen {

// The program's palette.
inline QColor sand() {
    return {212, 194, 168};
}
inline QColor night() {
    return QColor::fromRgbF(0.0196078431372549f, 0.09777777777777778f, 0.11372549019607843f);
}
inline QColor umber() {
    return {115, 100, 77};
}

// `c` with its alpha set to `a` (0..1).
QColor with_alpha(QColor c, double a);

// Noise in [0, 1) computed from a hash of the coordinates and a seed: no generator state, so
// every run on every machine gives the same picture.
double hash_noise(int x, int y, std::uint32_t seed);
// Smooth value noise in [0, 1) whose features are about `cell` pixels wide.
double value_noise(double x, double y, double cell, std::uint32_t seed);
// Value noise summed over `octaves` halvings of the cell size, normalised to [0, 1).
double fractal_noise(double x, double y, double cell, int octaves, std::uint32_t seed);

// Three box-blur passes over a premultiplied ARGB image (close to a Gaussian of the radius).
void blur(QImage& image, int radius);

// A keyboard key: a square with the corner rounding that every motif shares.
QPainterPath keycap(const QRectF& r);
// A speech bubble: a rounded body with a curved tail leaving its bottom edge, to the left or
// to the right.
QPainterPath speech_bubble(const QRectF& body, bool tail_left);
// The centre line of a closing parenthesis ")" of the given height, centred on `centre`;
// meant to be stroked with a round cap.
QPainterPath paren(QPointF centre, double height);
// A gear with `teeth` teeth between the root and outer radii, slightly rounded, with a round
// hole of radius `hole` in the middle.
QPainterPath gear(QPointF centre, double outer, double root, int teeth, double hole);

// Corner radius of a motif of the given size.
inline double corner_radius(double side) {
    return side * 0.24;
}

} // namespace imggen
