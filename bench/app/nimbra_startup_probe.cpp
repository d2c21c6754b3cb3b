// Start-up probe for the real window: starts like the program does and exits right after the
// window's first frame. Prints nothing of its own on stdout (the window prints its width there).

#include "nimbra_app.h"
#include "probe_support.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    probe::phase("main");
    nimbra::prepare_application();
    QApplication app(argc, argv);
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
