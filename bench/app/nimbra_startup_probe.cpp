// Start-up probe for the real window: starts like the program does (the display check, the
// application settings, NIMBRAApp, show()) and exits right after the window's first frame.
// Prints nothing of its own on stdout (the window prints its width there).

#include "app/display_probe.h"
#include "app/nimbra_app.h"
#include "bench/app/probe_support.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    probe::phase("main");
    nimbra::DisplayProbe display = nimbra::probe_display();
    if (!display.usable) {
        std::fprintf(stderr, "nimbra_startup_probe: %s\n", nimbra::problem_of(display).c_str());
        return 1;
    }
    nimbra::prepare_application();
    QApplication app(argc, argv);
    display.connection.reset();
    probe::phase("qapplication");
    int status = 0;
    {
        nimbra::NIMBRAApp nimbra;
        probe::phase("built");
        status = probe::show_until_first_paint(nimbra.window());
    }
    probe::phase("torn_down");
    return status;
}
