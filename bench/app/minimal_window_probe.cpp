// Start-up probe for the smallest Qt Widgets window: the baseline the real window's start-up is
// compared with. Same application settings and same first-paint exit as nimbra_startup_probe.

#include "probe_support.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    probe::phase("main");
    nimbra::prepare_application();
    QApplication app(argc, argv);
    probe::phase("qapplication");
    int status = 0;
    {
        QWidget window;
        window.setFixedSize(800, 600);
        probe::phase("built");
        status = probe::show_until_first_paint(&window);
    }
    probe::phase("torn_down");
    return status;
}
