#include "widgets/picture.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QResource>
#include <cstdint>

namespace nimbra {

Picture::Picture(const QString& path, Fit fit, double opacity, QWidget* parent)
    : QWidget(parent), path_(path), fit_(fit), opacity_(opacity) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QPixmap read_png(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

namespace {

// Reads the number at `p` (before `end`) after any white space; 0 when there is none.
int ppm_number(const uchar*& p, const uchar* end) {
    while (p != end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
        ++p;
    }
    int value = 0;
    for (; p != end && *p >= '0' && *p <= '9' && value < 100000; ++p) {
        value = value * 10 + (*p - '0');
    }
    return value;
}

// The embedded binary PPM at `path` as an image over the embedded bytes themselves, or a null
// image when there is none, it is compressed, or it is not a plain 8-bit P6 (no comments). Qt
// wants rows of such an image to start on four-byte boundaries; where they would not, the image
// is copied.
QImage embedded_ppm(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
        return {};
    }
    const uchar* p = resource.data();
    const uchar* const end = p + resource.size();
    if (end - p < 2 || p[0] != 'P' || p[1] != '6') {
        return {};
    }
    p += 2;
    const int width = ppm_number(p, end);
    const int height = ppm_number(p, end);
    const int maximum = ppm_number(p, end);
    if (width == 0 || height == 0 || maximum != 255 || p == end) {
        return {};
    }
    ++p; // the one white-space character before the pixels
    const qsizetype row = qsizetype{width} * 3;
    if (end - p != row * height) {
        return {};
    }
    const QImage in_place(p, width, height, row, QImage::Format_RGB888);
    const bool aligned = row % 4 == 0 && reinterpret_cast<std::uintptr_t>(p) % 4 == 0;
    return aligned ? in_place : in_place.copy();
}

QString with_suffix(const QString& path, const QString& suffix) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.left(dot)) + suffix;
}

} // namespace

QPixmap read_picture(const QString& path) {
    const QImage embedded = embedded_ppm(with_suffix(path, QStringLiteral(".ppm")));
    if (!embedded.isNull()) {
        // Kept as it is: converting it for the screen would copy it.
        return QPixmap::fromImage(embedded, Qt::NoFormatConversion);
    }
    return read_png(path);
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
        pixmap_ = want_double && QFile::exists(sharp) ? read_png(sharp) : QPixmap();
        if (pixmap_.isNull()) {
            pixmap_ = read_picture(path_);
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
