// Build helper: writes an opaque PNG picture as a binary PPM (P6: a short text header, then the
// red, green and blue bytes of each pixel, row by row), which the window shows straight from its
// embedded resources without decoding (see read_picture in widgets/picture.h). The header is
// padded with spaces to a multiple of four bytes, so that the pixels of an embedded copy that
// starts on a four-byte boundary do too, as Qt wants of an image over bytes it does not own.
//
// usage: nimbra_picture_to_ppm IN.png OUT.ppm

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fputs("usage: nimbra_picture_to_ppm IN.png OUT.ppm\n", stderr);
        return 2;
    }
    const QImage picture = QImage(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull() || picture.hasAlphaChannel()) {
        std::fprintf(stderr, "nimbra_picture_to_ppm: %s: not an opaque picture\n", argv[1]);
        return 1;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    QByteArray header = "P6";
    const QByteArray rest =
        "\n" + QByteArray::number(rgb.width()) + " " + QByteArray::number(rgb.height()) + "\n255\n";
    while ((header.size() + rest.size()) % 4 != 0) {
        header += ' ';
    }
    QByteArray bytes = header + rest;
    const qsizetype row = qsizetype{rgb.width()} * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), row);
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "nimbra_picture_to_ppm: %s: %s\n", argv[2],
                     qPrintable(out.errorString()));
        return 1;
    }
    return 0;
}
