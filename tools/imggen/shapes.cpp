#include "tools/imggen/shapes.h"

#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace imggen {

QColor with_alpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

namespace {

std::uint32_t mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

double smooth(double t) {
    return t * t * (3.0 - 2.0 * t);
}

} // namespace

double hash_noise(int x, int y, std::uint32_t seed) {
    std::uint32_t h = mix(static_cast<std::uint32_t>(x) * 0x9e3779b1U ^ seed);
    h = mix(h ^ static_cast<std::uint32_t>(y) * 0x85ebca77U);
    return static_cast<double>(h >> 8) / static_cast<double>(1U << 24);
}

double value_noise(double x, double y, double cell, std::uint32_t seed) {
    const double gx = x / cell;
    const double gy = y / cell;
    const int ix = static_cast<int>(std::floor(gx));
    const int iy = static_cast<int>(std::floor(gy));
    const double fx = smooth(gx - ix);
    const double fy = smooth(gy - iy);
    const double a = hash_noise(ix, iy, seed);
    const double b = hash_noise(ix + 1, iy, seed);
    const double c = hash_noise(ix, iy + 1, seed);
    const double d = hash_noise(ix + 1, iy + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

double fractal_noise(double x, double y, double cell, int octaves, std::uint32_t seed) {
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * value_noise(x, y, cell, seed + static_cast<std::uint32_t>(i) * 7919U);
        total += weight;
        weight *= 0.5;
        cell *= 0.5;
    }
    return sum / total;
}

namespace {

// One box pass along rows (`horizontal`) or columns, over all four channels.
void box_pass(QImage& image, int radius, bool horizontal) {
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<QRgb> line(static_cast<std::size_t>(length));
    auto at = [&](int l, int i) -> QRgb& {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(horizontal ? l : i));
        return row[horizontal ? i : l];
    };
    const int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) {
            line[static_cast<std::size_t>(i)] = at(l, i);
        }
        auto sample = [&](int i) {
            return line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
        };
        int sa = 0, sr = 0, sg = 0, sb = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = sample(i);
            sa += qAlpha(p), sr += qRed(p), sg += qGreen(p), sb += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            at(l, i) = qRgba(sr / span, sg / span, sb / span, sa / span);
            const QRgb in = sample(i + radius + 1);
            const QRgb out = sample(i - radius);
            sa += qAlpha(in) - qAlpha(out);
            sr += qRed(in) - qRed(out);
            sg += qGreen(in) - qGreen(out);
            sb += qBlue(in) - qBlue(out);
        }
    }
}

} // namespace

void blur(QImage& image, int radius) {
    if (radius <= 0) {
        return;
    }
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(image, radius, true);
        box_pass(image, radius, false);
    }
}

QPainterPath keycap(const QRectF& r) {
    QPainterPath p;
    const double radius = corner_radius(std::min(r.width(), r.height()));
    p.addRoundedRect(r, radius, radius);
    return p;
}

QPainterPath speech_bubble(const QRectF& body, bool tail_left) {
    QPainterPath bubble = keycap(body);
    const double w = body.width();
    const double h = body.height();
    const double s = tail_left ? 1.0 : -1.0;
    const double x0 = tail_left ? body.left() : body.right();
    const double bottom = body.bottom();
    // The tail starts inside the body so the union has no seam, sweeps down and outwards to a
    // point, and comes back in a second, flatter curve.
    QPainterPath tail;
    tail.moveTo(x0 + s * w * 0.20, bottom - h * 0.15);
    tail.lineTo(x0 + s * w * 0.20, bottom);
    tail.quadTo(x0 + s * w * 0.20, bottom + h * 0.22, x0 + s * w * 0.04, bottom + h * 0.36);
    tail.quadTo(x0 + s * w * 0.36, bottom + h * 0.30, x0 + s * w * 0.46, bottom);
    tail.lineTo(x0 + s * w * 0.46, bottom - h * 0.15);
    tail.closeSubpath();
    return bubble.united(tail);
}

QPainterPath paren(QPointF centre, double height) {
    constexpr double half_angle = 52.0;
    const double rad = half_angle * std::numbers::pi / 180.0;
    const double radius = height / (2.0 * std::sin(rad));
    // Put the middle of the arc's bulge on `centre`.
    const double cx = centre.x() - radius * (1.0 + std::cos(rad)) / 2.0;
    const QRectF circle(cx - radius, centre.y() - radius, 2 * radius, 2 * radius);
    QPainterPath p;
    p.arcMoveTo(circle, half_angle);
    p.arcTo(circle, half_angle, -2 * half_angle);
    return p;
}

QPainterPath gear(QPointF centre, double outer, double root, int teeth, double hole) {
    // Each tooth is a trapezoid: wide at the root, narrower at the tip. The outline is built a
    // little inside the wanted size and then grown by `round` with round joins, which rounds
    // every outer corner.
    const double round = (outer - root) * 0.18;
    const double ro = outer - round;
    const double rr = root - round;
    const double period = 2.0 * std::numbers::pi / teeth;
    const double tip_half = period * 0.20;
    const double base_half = period * 0.29;
    QPolygonF poly;
    auto at = [&](double r, double a) {
        return QPointF(centre.x() + r * std::sin(a), centre.y() - r * std::cos(a));
    };
    for (int i = 0; i < teeth; ++i) {
        const double a = i * period;
        poly << at(rr, a - base_half) << at(ro, a - tip_half) << at(ro, a + tip_half)
             << at(rr, a + base_half);
        // Follow the root circle to the next tooth.
        constexpr int steps = 8;
        for (int k = 1; k < steps; ++k) {
            const double b = a + base_half + (period - 2 * base_half) * k / steps;
            poly << at(rr, b);
        }
    }
    QPainterPath outline;
    outline.addPolygon(poly);
    outline.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(2 * round);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath body = outline.united(stroker.createStroke(outline));
    QPainterPath bore;
    bore.addEllipse(centre, hole, hole);
    return body.subtracted(bore);
}

} // namespace imggen
