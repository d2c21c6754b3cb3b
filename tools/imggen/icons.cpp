// The direction arrow, the settings wheel and the application icon.
#include "images.h"
#include "shapes.h"

#include <QLinearGradient>
#include <QPainter>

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

QImage logo() {
    QImage image = transparent_canvas(256, 256);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // Shadow of the bubble, blurred on its own layer.
    const QPainterPath bubble = speech_bubble(QRectF(14, 12, 228, 172), true);
    QImage shadow = transparent_canvas(256, 256);
    {
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.translate(0, 5);
        s.fillPath(bubble, QColor(0, 0, 0, 110));
    }
    blur(shadow, 4);
    p.drawImage(0, 0, shadow);

    // The bubble in night teal, lighter at the top, with a thin sand rim.
    QLinearGradient fill(0, 12, 0, 246);
    fill.setColorAt(0, QColor(24, 78, 86));
    fill.setColorAt(1, night());
    p.fillPath(bubble, fill);
    p.setPen(QPen(sand(), 6));
    p.drawPath(bubble);

    // A sand key with a ")" on its face: the keyboard and the smiley in one.
    const QRectF key(70, 36, 116, 116);
    p.setPen(Qt::NoPen);
    p.fillPath(keycap(key), QColor(163, 143, 114));
    const QRectF face(key.left() + 10, key.top() + 6, key.width() - 20, key.height() - 24);
    QLinearGradient top(0, face.top(), 0, face.bottom());
    top.setColorAt(0, QColor(236, 223, 202));
    top.setColorAt(1, sand());
    p.fillPath(keycap(face), top);

    QPen mark(night(), 14, Qt::SolidLine, Qt::RoundCap);
    p.setPen(mark);
    p.drawPath(paren(QPointF(face.center().x() + 3, face.center().y()), face.height() * 0.62));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace imggen
