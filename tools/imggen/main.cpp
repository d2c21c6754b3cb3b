// Writes the pictures of NIMBRA as PNG files into the directory given as the only argument.
#include "images.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <functional>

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
