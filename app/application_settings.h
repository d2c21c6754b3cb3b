#pragma once
// Application-wide settings made before the QApplication exists. Header-only and Qt-only, so the
// start-up probes can make exactly the same settings without linking the window code.

#include <QApplication>

namespace nimbra {

inline void prepare_application() {
    // A plain single pointer: no touch events made up from the mouse.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeTouchForUnhandledMouseEvents, false);
    QApplication::setApplicationName(QStringLiteral("NIMBRA"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.nimbra.Nimbra"));
}

} // namespace nimbra
