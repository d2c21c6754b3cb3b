#include "app/widgets/picture.h"

#include <QByteArrayView>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QResource>
#include <algorithm>
#include <cstdint>
#include <vector>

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

// Netpbm header fields are separated by white space; a PAM header may hold comment lines.
bool netpbm_space(uchar c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

void skip_space(const uchar*& p, const uchar* end) {
    while (p != end && (netpbm_space(*p) || *p == '#')) {
        if (*p == '#') {
            while (p != end && *p != '\n') {
                ++p;
            }
        } else {
            ++p;
        }
    }
}

// The next token of a header, after any white space and comments.
QByteArrayView token(const uchar*& p, const uchar* end) {
    skip_space(p, end);
    const uchar* const start = p;
    while (p != end && !netpbm_space(*p)) {
        ++p;
    }
    return {start, p - start};
}

int number(QByteArrayView text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 && value <= 100000 ? value : 0;
}

// Where an embedded picture's pixels start, and their layout.
struct Pixels {
    const uchar* data = nullptr;
    int width = 0;
    int height = 0;
    QImage::Format format = QImage::Format_Invalid;
};

// A binary PPM (P6, 8-bit): red, green and blue bytes.
Pixels ppm_pixels(const uchar* p, const uchar* end) {
    const int width = number(token(p, end));
    const int height = number(token(p, end));
    if (number(token(p, end)) != 255 || p == end) {
        return {};
    }
    return {p + 1, width, height, QImage::Format_RGB888}; // one white-space byte, then pixels
}

// A PAM (P7) of tuple type RGB_ALPHA, 8-bit: red, green, blue and alpha bytes.
Pixels pam_pixels(const uchar* p, const uchar* end) {
    Pixels pixels{nullptr, 0, 0, QImage::Format_RGBA8888};
    int depth = 0;
    int maximum = 0;
    QByteArrayView type;
    for (QByteArrayView key = token(p, end); !key.isEmpty() && key != "ENDHDR";
         key = token(p, end)) {
        const QByteArrayView value = token(p, end);
        if (key == "WIDTH") {
            pixels.width = number(value);
        } else if (key == "HEIGHT") {
            pixels.height = number(value);
        } else if (key == "DEPTH") {
            depth = number(value);
        } else if (key == "MAXVAL") {
            maximum = number(value);
        } else if (key == "TUPLTYPE") {
            type = value;
        }
    }
    if (depth != 4 || maximum != 255 || type != "RGB_ALPHA" || p == end) {
        return {};
    }
    pixels.data = p + 1; // the line end after ENDHDR
    return pixels;
}

// The embedded Netpbm picture at `path` as an image over the embedded bytes themselves, or a null
// image when there is none, it is compressed, or it is not one of the two kinds above. Qt wants
// the rows of such an image to start on four-byte boundaries; where they would not, the image is
// copied.
QImage embedded_netpbm(const QString& path) {
    const QResource resource(path);
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() < 2) {
        return {};
    }
    const uchar* const begin = resource.data();
    const uchar* const end = begin + resource.size();
    const Pixels pixels = begin[0] != 'P'   ? Pixels{}
                          : begin[1] == '6' ? ppm_pixels(begin + 2, end)
                          : begin[1] == '7' ? pam_pixels(begin + 2, end)
                                            : Pixels{};
    if (pixels.data == nullptr || pixels.width == 0 || pixels.height == 0) {
        return {};
    }
    const qsizetype row =
        qsizetype{pixels.width} * (pixels.format == QImage::Format_RGB888 ? 3 : 4);
    if (end - pixels.data != row * pixels.height) {
        return {};
    }
    const QImage in_place(pixels.data, pixels.width, pixels.height, row, pixels.format);
    const bool aligned = row % 4 == 0 && reinterpret_cast<std::uintptr_t>(pixels.data) % 4 == 0;
    return aligned ? in_place : in_place.copy();
}

QString with_suffix(const QString& path, const QString& suffix) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? path : path.left(dot)) + suffix;
}

} // namespace

QPixmap read_picture(const QString& path) {
    if (!path.startsWith(QLatin1String(":/"))) {
        return read_png(path); // a file of its own, not the embedded picture
    }
    const QImage opaque = embedded_netpbm(with_suffix(path, QStringLiteral(".ppm")));
    if (!opaque.isNull()) {
        // Kept as it is: converting it for the screen would copy it.
        return QPixmap::fromImage(opaque, Qt::NoFormatConversion);
    }
    const QImage transparent = embedded_netpbm(with_suffix(path, QStringLiteral(".pam")));
    if (!transparent.isNull()) {
        // Converted for painting as the decoded PNG is (to premultiplied alpha), so the pixmap
        // holds the same pixels.
        return QPixmap::fromImage(transparent);
    }
    return read_png(path);
}

namespace {
QString double_size_path(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + QStringLiteral("@2x")
                   : path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}

// Qt's raster engine hands a fill of more than 95 rows of device pixels to a pool of threads,
// which it starts on first use, up to one for each processor: a whole background drawn at once
// started eight of them for the window's first frame, costing more CPU time than the copying.
// Bands of at most 64 rows each are drawn on the painting thread itself.
constexpr double rows_per_band = 64;

// `dirty` cut into bands of at most rows_per_band device pixels, top first.
std::vector<QRect> single_thread_bands(const QRect& dirty, double device_pixel_ratio) {
    const int band = std::max(1, static_cast<int>(rows_per_band / device_pixel_ratio));
    std::vector<QRect> bands;
    for (int top = dirty.top(); top <= dirty.bottom(); top += band) {
        bands.emplace_back(dirty.left(), top, dirty.width(),
                           std::min(band, dirty.bottom() + 1 - top));
    }
    return bands;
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

void Picture::paintEvent(QPaintEvent* event) {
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
    if (image.hasAlphaChannel() || opacity_ < 1.0) {
        painter.drawPixmap(target, image);
        return;
    }
    // An opaque picture is drawn whole through each band's clip: every pixel comes out as when
    // it is drawn at once, and a row that two bands share gets the same colour twice.
    for (const QRect& band : single_thread_bands(event->rect(), devicePixelRatioF())) {
        painter.setClipRect(band);
        painter.drawPixmap(target, image);
    }
}

} // namespace nimbra
