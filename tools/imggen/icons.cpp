// The direction arrow, the settings wheel and the application icon.
#include "tools/imggen/images.h"
#include "tools/imggen/shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <cmath>

namespace imggen {

namespace {

QImage transparent_canvas(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage arrow() {
    // Shown squeezed to 56 x 18 px, a quarter of this size in both directions, so the stroke
    // keeps its weight: about 4.5 px on screen.
    QImage image = transparent_canvas(224, 72);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(22, 18, 14), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath chevron;
    chevron.moveTo(18, 14);
    chevron.lineTo(112, 58);
    chevron.lineTo(206, 14);
    p.drawPath(chevron);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage wheel() {
    QImage image = transparent_canvas(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(gear(QPointF(128, 128), 122, 94, 8, 40), QColor(255, 255, 255));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The icon's parts in the coordinates of its 256 x 256 design, shared by the raster and the
// SVG drawing.
namespace {

const QRectF bubble_body(14, 12, 228, 172);
constexpr double shadow_drop = 5;
constexpr int shadow_blur = 4;
constexpr double rim_width = 6;
const QRectF key_rect(70, 36, 116, 116);
constexpr double mark_width = 14;

QColor bubble_top() {
    return {24, 78, 86};
}
QColor key_side() {
    return {163, 143, 114};
}
QColor face_top() {
    return {236, 223, 202};
}

QRectF key_face() {
    return {key_rect.left() + 10, key_rect.top() + 6, key_rect.width() - 20,
            key_rect.height() - 24};
}

QPainterPath face_mark() {
    const QRectF face = key_face();
    return paren(QPointF(face.center().x() + 3, face.center().y()), face.height() * 0.62);
}

} // namespace

QImage logo() {
    return logo_at(256);
}

QImage logo_at(int size) {
    // Drawn in the 256-pixel design's coordinates, scaled to the wanted size.
    const double scale = size / 256.0;
    QImage image = transparent_canvas(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    // Shadow of the bubble, blurred on its own layer.
    const QPainterPath bubble = speech_bubble(bubble_body, true);
    QImage shadow = transparent_canvas(size, size);
    {
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.scale(scale, scale);
        s.translate(0, shadow_drop);
        s.fillPath(bubble, QColor(0, 0, 0, 110));
    }
    blur(shadow, qRound(shadow_blur * scale));
    p.save();
    p.resetTransform();
    p.drawImage(0, 0, shadow);
    p.restore();

    // The bubble in night teal, lighter at the top, with a thin sand rim.
    QLinearGradient fill(0, 12, 0, 246);
    fill.setColorAt(0, bubble_top());
    fill.setColorAt(1, night());
    p.fillPath(bubble, fill);
    p.setPen(QPen(sand(), rim_width));
    p.drawPath(bubble);

    // A sand key with a ")" on its face: the keyboard and the smiley in one.
    p.setPen(Qt::NoPen);
    p.fillPath(keycap(key_rect), key_side());
    const QRectF face = key_face();
    QLinearGradient top(0, face.top(), 0, face.bottom());
    top.setColorAt(0, face_top());
    top.setColorAt(1, sand());
    p.fillPath(keycap(face), top);

    QPen mark(night(), mark_width, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mark);
    p.drawPath(face_mark());
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

namespace {

QString number(double v) {
    return QString::number(v, 'f', 2);
}

QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// SVG path data for a Qt path: moves, lines and cubic curves.
QString path_data(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A curve's two further points follow its first with a space.
        const char* command = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : " ";
        d += QStringLiteral("%1%2 %3").arg(QLatin1String(command), number(e.x), number(e.y));
    }
    return d;
}

QString gradient(const char* id, double y1, double y2, const QColor& from, const QColor& to) {
    return QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" "
                          "y1=\"%2\" x2=\"0\" y2=\"%3\"><stop offset=\"0\" stop-color=\"%4\"/>"
                          "<stop offset=\"1\" stop-color=\"%5\"/></linearGradient>\n")
        .arg(QLatin1String(id), number(y1), number(y2), hex(from), hex(to));
}

} // namespace

QByteArray logo_svg() {
    const QPainterPath bubble = speech_bubble(bubble_body, true);
    const QRectF face = key_face();
    // Three box blurs of radius r come close to a Gaussian whose deviation is
    // sqrt(3 * ((2r + 1)^2 - 1) / 12).
    const double deviation =
        std::sqrt(3.0 * ((2 * shadow_blur + 1) * (2 * shadow_blur + 1) - 1) / 12);
    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                          "viewBox=\"0 0 256 256\">\n<defs>\n");
    svg += gradient("bubble", 12, 246, bubble_top(), night());
    svg += gradient("face", face.top(), face.bottom(), face_top(), sand());
    svg +=
        QStringLiteral("<filter id=\"shadow\" x=\"-0.2\" y=\"-0.2\" width=\"1.4\" height=\"1.4\">"
                       "<feGaussianBlur stdDeviation=\"%1\"/></filter>\n</defs>\n")
            .arg(number(deviation));
    svg +=
        QStringLiteral("<path transform=\"translate(0 %1)\" fill=\"#000000\" fill-opacity=\"%2\" "
                       "filter=\"url(#shadow)\" d=\"%3\"/>\n")
            .arg(number(shadow_drop), number(110 / 255.0), path_data(bubble));
    svg += QStringLiteral("<path fill=\"url(#bubble)\" fill-rule=\"evenodd\" stroke=\"%1\" "
                          "stroke-width=\"%2\" stroke-linejoin=\"bevel\" d=\"%3\"/>\n")
               .arg(hex(sand()), number(rim_width), path_data(bubble));
    svg += QStringLiteral("<path fill=\"%1\" d=\"%2\"/>\n")
               .arg(hex(key_side()), path_data(keycap(key_rect)));
    svg += QStringLiteral("<path fill=\"url(#face)\" d=\"%1\"/>\n").arg(path_data(keycap(face)));
    svg += QStringLiteral("<path fill=\"none\" stroke=\"%1\" stroke-width=\"%2\" "
                          "stroke-linecap=\"round\" d=\"%3\"/>\n</svg>\n")
               .arg(hex(night()), number(mark_width), path_data(face_mark()));
    return svg.toUtf8();
}

} // namespace imggen
