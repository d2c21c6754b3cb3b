// Writes the pictures of NIMBRA as PNG files into the directory given as the only argument.
#include "images.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <functional>
#include <utility>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);

    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"background.png", imggen::light_background},
        {"background_dark.png", imggen::dark_background},
        {"arrow.png", imggen::arrow},
        {"wheel.png", imggen::wheel},
        {"logo.png", imggen::logo},
    };
    for (const auto& [name, draw] : pictures) {
        const QString path = out.filePath(QString::fromLatin1(name));
        // Quality 0 asks for the strongest PNG compression; PNG stays lossless.
        if (!draw().save(path, "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
