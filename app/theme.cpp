#include "app/theme.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QResource>
#include <QStringList>
#include <cmath>

namespace nimbra {

QRect box_to_rect(const Box& box, QSize parent) {
    const double width = parent.width();
    const double height = parent.height();
    const int left = static_cast<int>(std::lround(box.x * width));
    const int right = static_cast<int>(std::lround((box.x + box.w) * width));
    const int top = static_cast<int>(std::lround((1.0 - box.y - box.h) * height));
    const int bottom = static_cast<int>(std::lround((1.0 - box.y) * height));
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QColor rgba(double r, double g, double b, double a) {
    QColor color;
    color.setRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                  static_cast<float>(a));
    return color;
}

QColor sand(double a) {
    return rgba(palette::sand[0], palette::sand[1], palette::sand[2], a);
}
QColor night(double a) {
    return rgba(palette::night[0], palette::night[1], palette::night[2], a);
}
QColor umber(double a) {
    return rgba(palette::umber[0], palette::umber[1], palette::umber[2], a);
}

QString resource_path(QStringView relative_path) {
    static const QString base =
        QFileInfo::exists(QStringLiteral(":/img")) ? QStringLiteral(":/") : QDir::currentPath();
    return QDir(base).filePath(relative_path.toString());
}

QString field_font_family() {
    static const QString family = [] {
        // Embedded uncompressed, the font is handed over where it lies, not read into a copy.
        const QString path = QStringLiteral(":/fonts/Roboto-Bold.ttf");
        const QResource embedded(path);
        const int id =
            embedded.isValid() && embedded.compressionAlgorithm() == QResource::NoCompression
                ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                      reinterpret_cast<const char*>(embedded.data()), embedded.size()))
                : QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Roboto") : families.front();
    }();
    return family;
}

} // namespace nimbra
