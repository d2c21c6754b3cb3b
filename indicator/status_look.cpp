#include "indicator/status_look.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace nimbra::indicator {

namespace {

using State = autotype::Status::State;

QPixmap badge(int size, const QColor& fill, const QString& text, bool struck) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal margin = size / 16.0;
    painter.drawRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin),
                            size / 5.0, size / 5.0);
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(6, size * 9 / 20));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    if (struck) {
        painter.setPen(QPen(Qt::white, std::max(1.0, size / 12.0)));
        painter.drawLine(QPointF(size * 0.2, size * 0.8), QPointF(size * 0.8, size * 0.2));
    }
    return pixmap;
}

} // namespace

QString layout_badge(const std::string& layout) {
    const std::string name = layout.substr(0, layout.find('('));
    return QString::fromStdString(name.empty() ? std::string("?") : name).toUpper().left(3);
}

QIcon status_icon(const std::optional<autotype::Status>& status) {
    QColor fill(0x7a, 0x7a, 0x7a); // no daemon: grey, struck through
    QString text = QStringLiteral("–");
    bool struck = true;
    if (status) {
        text = layout_badge(status->layout);
        struck = status->state != State::running;
        fill = status->state == State::running  ? QColor(0x1f, 0x7a, 0x3d)
               : status->state == State::paused ? QColor(0x7a, 0x7a, 0x7a)
                                                : QColor(0xb3, 0x5c, 0x00);
    }
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        icon.addPixmap(badge(size, fill, text, struck));
    }
    return icon;
}

QString status_tooltip(const std::optional<autotype::Status>& status) {
    if (!status) {
        return QStringLiteral("NIMBRA: nimbra-auto is not running");
    }
    QString text = status->state == State::running ? QStringLiteral("NIMBRA: repairing as you type")
                   : status->state == State::paused
                       ? QStringLiteral("NIMBRA: paused")
                       : QStringLiteral("NIMBRA: not reading here (a password field or an "
                                        "excluded program)");
    if (!status->layout.empty()) {
        text += QStringLiteral("\nNext word on: %1").arg(QString::fromStdString(status->layout));
    }
    if (!status->before.empty()) {
        text +=
            QStringLiteral("\nLast repair: %1 → %2")
                .arg(QString::fromStdString(status->before), QString::fromStdString(status->after));
    }
    return text;
}

} // namespace nimbra::indicator
