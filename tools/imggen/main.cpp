// Writes the pictures of NIMBRA as PNG files into the directory given as the only argument.
// With --icons, writes the application icon as a hicolor icon theme tree under the directory
// instead: the PNG sizes and a scalable SVG, each named after the application ID.
#include "tools/imggen/images.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr const char* icon_name = "io.github.nimbra.Nimbra";

bool make_dir(const QDir& dir) {
    if (dir.exists() || QDir().mkpath(dir.path())) {
        return true;
    }
    std::fprintf(stderr, "cannot create %s\n", qPrintable(dir.path()));
    return false;
}

// hicolor/<size>x<size>/apps/<icon>.png for every size a desktop asks for, and
// hicolor/scalable/apps/<icon>.svg.
int write_icon_theme(const QDir& out) {
    for (const int size : {16, 32, 48, 64, 128, 256, 512}) {
        const QDir dir(out.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size)));
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(QLatin1String(icon_name)));
        if (!make_dir(dir) || !imggen::logo_at(size).save(path, "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    const QDir dir(out.filePath(QStringLiteral("hicolor/scalable/apps")));
    QFile svg(dir.filePath(QStringLiteral("%1.svg").arg(QLatin1String(icon_name))));
    if (!make_dir(dir) || !svg.open(QIODevice::WriteOnly) || svg.write(imggen::logo_svg()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    std::printf("%s\n", qPrintable(svg.fileName()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const bool icons = argc == 3 && std::strcmp(argv[1], "--icons") == 0;
    if (argc != 2 && !icons) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n       %s --icons OUTPUT_DIR\n", argv[0],
                     argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);

    const QDir out(QString::fromLocal8Bit(argv[argc - 1]));
    if (!make_dir(out)) {
        return 1;
    }
    if (icons) {
        return write_icon_theme(out);
    }
    // The full-window backgrounds are stored without compression (quality 100): the shown one
    // is decoded while the window opens, and inflating its grain took twice as long as reading
    // it plain. The small pictures get the strongest compression (quality 0). PNG stays lossless.
    struct Picture {
        const char* name;
        std::function<QImage()> draw;
        int quality;
    };
    // The backgrounds fill the window, so a screen with two device pixels per px gets them drawn
    // at twice the size ("@2x", picked up by the program there). They are compressed: only such
    // screens read them. The small pictures are drawn at four times or more their shown size
    // already and need no second copy.
    const Picture pictures[] = {
        {"background.png", [] { return imggen::light_background(); }, 100},
        {"background_dark.png", [] { return imggen::dark_background(); }, 100},
        {"background@2x.png", [] { return imggen::light_background(2); }, 0},
        {"background_dark@2x.png", [] { return imggen::dark_background(2); }, 0},
        {"arrow.png", imggen::arrow, 0},
        {"wheel.png", imggen::wheel, 0},
        {"logo.png", imggen::logo, 0},
    };
    for (const auto& [name, draw, quality] : pictures) {
        const QString path = out.filePath(QString::fromLatin1(name));
        if (!draw().save(path, "PNG", quality)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
