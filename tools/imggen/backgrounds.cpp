// The two full-window backgrounds. Both are drawn from one composition of motifs: where the
// light picture has a keyboard key, the dark one has a speech bubble or a ")" in the same
// place, so switching tools keeps the shapes in view and only their meaning changes.
//
// The panel of text fields covers the right part of the window (x from 320 to 784 px, y from
// 90 to 540 px from the top), the GO TO column the upper-left corner and the language
// captions or the settings wheel the lower-left one. The motifs keep to the gaps between
// them, and what passes under the fields is faint.
#include "tools/imggen/images.h"
#include "tools/imggen/shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace imggen {

namespace {

constexpr int width = 800;
constexpr int height = 600;

enum class Kind { key, key_paren, bubble_left, bubble_right, bubble_smile, parens, none };

struct Motif {
    QPointF centre;
    double size;
    double angle; // degrees, clockwise
    Kind light;
    Kind dark;
};

// Hand-placed so that the busy parts stay out of the captions and fields.
constexpr Motif motifs[] = {
    {{178, 352}, 150, -8, Kind::key_paren, Kind::bubble_smile},
    {{66, 300}, 72, 11, Kind::key, Kind::key},
    {{262, 488}, 62, 6, Kind::key, Kind::parens},
    {{292, 28}, 92, -6, Kind::key, Kind::bubble_right},
    {{742, 596}, 176, 9, Kind::key_paren, Kind::bubble_right},
    {{432, 584}, 54, -10, Kind::key, Kind::key},
    {{590, 300}, 300, 4, Kind::none, Kind::none},
};

// A transparent canvas of the window's size at `scale` device pixels per px.
QImage blank(double scale) {
    QImage image(static_cast<int>(width * scale), static_cast<int>(height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A painter on `image` that draws in window px whatever the image's scale.
void begin(QPainter& p, QImage& image, double scale) {
    p.begin(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
}

// Lays a layer of the same scale over the picture at `opacity`, pixel for pixel.
void overlay(QPainter& p, const QImage& layer, double opacity) {
    p.save();
    p.resetTransform();
    p.setOpacity(opacity);
    p.drawImage(0, 0, layer);
    p.restore();
}

void place(QPainter& p, const Motif& m) {
    p.translate(m.centre);
    p.rotate(m.angle);
}

QRectF square(double s) {
    return {-s / 2, -s / 2, s, s};
}

QPainterPath outline(Kind kind, double s) {
    switch (kind) {
    case Kind::bubble_left:
    case Kind::bubble_smile:
        return speech_bubble(QRectF(-s / 2, -s * 0.42, s, s * 0.74), true);
    case Kind::bubble_right:
        return speech_bubble(QRectF(-s / 2, -s * 0.42, s, s * 0.74), false);
    case Kind::key:
    case Kind::key_paren:
        return keycap(square(s));
    case Kind::parens:
    case Kind::none:
        break;
    }
    return {};
}

// Adds `amount` (in 8-bit levels) of paper grain to every pixel: broad mottling plus a fine
// tooth. Both come from the hash noise, so the result is the same on every run. The mottling
// follows the window's px at any scale; the tooth stays one device pixel fine.
void grain(QImage& image, double scale, double broad, double fine, std::uint32_t seed) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double d = (fractal_noise(x / scale, y / scale, 160, 4, seed) - 0.5) * 2 * broad +
                             (hash_noise(x, y, seed ^ 0xa5a5a5a5U) - 0.5) * 2 * fine;
            const int delta = static_cast<int>(std::lround(d));
            const QRgb c = row[x];
            row[x] =
                qRgb(std::clamp(qRed(c) + delta, 0, 255), std::clamp(qGreen(c) + delta, 0, 255),
                     std::clamp(qBlue(c) + delta, 0, 255));
        }
    }
}

void vignette(QPainter& p, const QColor& edge, double strength) {
    QRadialGradient g(QPointF(width * 0.55, height * 0.45), width * 0.75);
    g.setColorAt(0.0, with_alpha(edge, 0.0));
    g.setColorAt(0.6, with_alpha(edge, 0.0));
    g.setColorAt(1.0, with_alpha(edge, strength));
    p.fillRect(QRectF(0, 0, width, height), g);
}

void light_key(QPainter& p, double s, bool with_paren) {
    const QPainterPath body = keycap(square(s));
    QLinearGradient skirt(0, -s / 2, 0, s / 2);
    skirt.setColorAt(0, QColor(251, 247, 239, 225));
    skirt.setColorAt(1, QColor(231, 218, 197, 225));
    p.fillPath(body, skirt);
    p.setPen(QPen(with_alpha(umber(), 0.16), std::max(1.4, s * 0.012)));
    p.drawPath(body);

    // The dished top face, set back from the bottom edge as on a real key.
    const QPainterPath face = keycap(QRectF(-s * 0.36, -s * 0.42, s * 0.72, s * 0.68));
    QLinearGradient top(0, -s * 0.42, 0, s * 0.26);
    top.setColorAt(0, QColor(255, 253, 248, 110));
    top.setColorAt(1, QColor(255, 250, 240, 30));
    p.fillPath(face, top);
    p.setPen(QPen(with_alpha(umber(), 0.08), std::max(1.0, s * 0.008)));
    p.drawPath(face);

    if (with_paren) {
        QPen pen(with_alpha(umber(), 0.16), s * 0.07, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawPath(paren(QPointF(s * 0.04, -s * 0.08), s * 0.36));
    }
}

} // namespace

QImage light_background(double scale) {
    QImage image = blank(scale);
    QPainter p;
    begin(p, image, scale);

    QLinearGradient paper(0, 0, width * 0.4, height);
    paper.setColorAt(0, QColor(250, 245, 236));
    paper.setColorAt(1, QColor(237, 225, 205));
    p.fillRect(image.rect(), paper);

    // A broad warm glow behind the fields.
    QRadialGradient glow(QPointF(width * 0.66, height * 0.48), width * 0.5);
    glow.setColorAt(0, QColor(255, 250, 240, 110));
    glow.setColorAt(1, QColor(255, 250, 240, 0));
    p.fillRect(image.rect(), glow);

    // One very large, very faint ")" sweeping down the left side.
    p.setPen(QPen(with_alpha(umber(), 0.035), 38, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(paren(QPointF(118, 330), 660));

    // Soft shadows under the keys, drawn on their own layer and blurred.
    QImage shadows = blank(scale);
    {
        QPainter s;
        begin(s, shadows, scale);
        for (const Motif& m : motifs) {
            if (m.light == Kind::none || m.light == Kind::parens) {
                continue;
            }
            s.save();
            s.translate(0, m.size * 0.06);
            place(s, m);
            s.fillPath(outline(m.light, m.size), umber());
            s.restore();
        }
    }
    blur(shadows, static_cast<int>(6 * scale));
    overlay(p, shadows, 0.16);

    for (const Motif& m : motifs) {
        if (m.light != Kind::key && m.light != Kind::key_paren) {
            continue;
        }
        p.save();
        place(p, m);
        light_key(p, m.size, m.light == Kind::key_paren);
        p.restore();
    }

    vignette(p, umber(), 0.16);
    p.end();

    QImage result = image.convertToFormat(QImage::Format_RGB32);
    grain(result, scale, 2.5, 1.2, 0x51a4d1U);
    return result;
}

namespace {

void dark_motif(QPainter& p, Kind kind, double s) {
    const QColor line(226, 244, 240);
    if (kind == Kind::parens) {
        p.setPen(QPen(with_alpha(line, 0.09), s * 0.1, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            p.drawPath(paren(QPointF(-s * 0.3 + i * s * 0.3, 0), s * 0.7));
        }
        return;
    }
    const QPainterPath shape = outline(kind, s);
    p.fillPath(shape, with_alpha(line, 0.025));
    p.setPen(QPen(with_alpha(line, 0.10), std::max(1.4, s * 0.012)));
    p.drawPath(shape);
    if (kind == Kind::bubble_smile) {
        p.setPen(QPen(with_alpha(line, 0.10), s * 0.05, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) {
            p.drawPath(paren(QPointF(-s * 0.14 + i * s * 0.14, -s * 0.05), s * 0.34));
        }
    } else if (kind == Kind::key) {
        p.setPen(QPen(with_alpha(line, 0.05), std::max(1.0, s * 0.008)));
        p.drawPath(keycap(QRectF(-s * 0.36, -s * 0.42, s * 0.72, s * 0.68)));
    }
}

} // namespace

QImage dark_background(double scale) {
    QImage image = blank(scale);
    QPainter p;
    begin(p, image, scale);

    QLinearGradient sky(0, 0, width * 0.4, height);
    sky.setColorAt(0, QColor(27, 80, 88));
    sky.setColorAt(1, QColor(15, 52, 59));
    p.fillRect(image.rect(), sky);

    // Two soft glows: teal behind the left motifs, a trace of sand low on the right that ties
    // the picture to the light one.
    QRadialGradient teal(QPointF(width * 0.22, height * 0.55), width * 0.42);
    teal.setColorAt(0, QColor(40, 130, 136, 60));
    teal.setColorAt(1, QColor(40, 130, 136, 0));
    p.fillRect(image.rect(), teal);
    QRadialGradient warm(QPointF(width * 0.9, height * 1.0), width * 0.45);
    warm.setColorAt(0, with_alpha(sand(), 0.10));
    warm.setColorAt(1, with_alpha(sand(), 0.0));
    p.fillRect(image.rect(), warm);

    p.setPen(QPen(QColor(150, 220, 220, 8), 38, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(paren(QPointF(118, 330), 660));

    // A blurred copy of every outline gives the motifs a faint glow.
    QImage glow = blank(scale);
    {
        QPainter g;
        begin(g, glow, scale);
        for (const Motif& m : motifs) {
            if (m.dark == Kind::none) {
                continue;
            }
            g.save();
            place(g, m);
            if (m.dark == Kind::parens) {
                g.setPen(QPen(QColor(120, 220, 215), m.size * 0.14, Qt::SolidLine, Qt::RoundCap));
                for (int i = 0; i < 3; ++i) {
                    g.drawPath(paren(QPointF(-m.size * 0.3 + i * m.size * 0.3, 0), m.size * 0.7));
                }
            } else {
                g.setPen(QPen(QColor(120, 220, 215), 6));
                g.drawPath(outline(m.dark, m.size));
            }
            g.restore();
        }
    }
    blur(glow, static_cast<int>(7 * scale));
    overlay(p, glow, 0.16);

    for (const Motif& m : motifs) {
        if (m.dark == Kind::none) {
            continue;
        }
        p.save();
        place(p, m);
        dark_motif(p, m.dark, m.size);
        p.restore();
    }

    vignette(p, QColor(1, 8, 10), 0.35);
    p.end();

    QImage result = image.convertToFormat(QImage::Format_RGB32);
    grain(result, scale, 1.5, 0.9, 0x0d2a9eU);
    return result;
}

} // namespace imggen
