// Build helper: writes a PNG picture as Netpbm pixels, which the window reads straight from its
// embedded resources without decoding (see read_picture in widgets/picture.h): an opaque picture
// as a binary PPM (P6: the red, green and blue bytes of each pixel, row by row), one with
// transparency as a PAM (P7, tuple type RGB_ALPHA: red, green, blue and alpha, not
// premultiplied). The header is padded to a multiple of four bytes, so that the pixels of an
// embedded copy that starts on a four-byte boundary do too, as Qt wants of an image over bytes it
// does not own.
//
// usage: nimbra_embedded_picture IN.png OUT.ppm|OUT.pam

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdio>

namespace {

QByteArray header_of(const QImage& picture, bool alpha) {
    const QByteArray width = QByteArray::number(picture.width());
    const QByteArray height = QByteArray::number(picture.height());
    if (!alpha) {
        QByteArray header = "P6";
        const QByteArray rest = "\n" + width + " " + height + "\n255\n";
        while ((header.size() + rest.size()) % 4 != 0) {
            header += ' ';
        }
        return header + rest;
    }
    const QByteArray fields = "WIDTH " + width + "\nHEIGHT " + height +
                              "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    QByteArray comment = "#";
    while ((3 + comment.size() + 1 + fields.size()) % 4 != 0) {
        comment += ' ';
    }
    return "P7\n" + comment + "\n" + fields;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: nimbra_embedded_picture IN.png OUT.ppm|OUT.pam\n", stderr);
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) {
        std::fprintf(stderr, "nimbra_embedded_picture: %s: not a picture\n", argv[1]);
        return 1;
    }
    const bool alpha = picture.hasAlphaChannel();
    const QImage pixels =
        picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray bytes = header_of(pixels, alpha);
    const qsizetype row = qsizetype{pixels.width()} * (alpha ? 4 : 3);
    for (int y = 0; y < pixels.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), row);
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "nimbra_embedded_picture: %s: %s\n", argv[2],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
