#include "widgets/picture.h"

#include <QFile>
#include <QPainter>

namespace nimbra {

Picture::Picture(const QString& path, Fit fit, double opacity, QWidget* parent)
    : QWidget(parent), path_(path), fit_(fit), opacity_(opacity) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

namespace {
QString double_size_path(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + QStringLiteral("@2x")
                   : path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}
} // namespace

const QPixmap& Picture::pixmap() const {
    const bool want_double = devicePixelRatioF() > 1.0;
    if (!decoded_ || want_double != decoded_double_) {
        const QString sharp = double_size_path(path_);
        if (!(want_double && QFile::exists(sharp) && pixmap_.load(sharp))) {
            pixmap_.load(path_);
        }
        decoded_ = true;
        decoded_double_ = want_double;
    }
    return pixmap_;
}

void Picture::paintEvent(QPaintEvent*) {
    const QPixmap& image = pixmap();
    if (image.isNull()) {
        return; // a missing picture leaves its box empty
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    QRect target = rect();
    if (fit_ == Fit::KeepAspect) {
        const QSize scaled = image.size().scaled(size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), scaled);
        target.moveCenter(rect().center());
    }
    painter.drawPixmap(target, image);
}

} // namespace nimbra
