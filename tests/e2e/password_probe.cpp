// Prints what nimbra-auto's password check sees of the focus over the accessibility bus: first
// "listening" (or "no bus"), then "password" or "other" on each change, for auto_safety.sh.

#include "accessibility/password_focus.h"

#include <cstdio>
#include <glib.h>

namespace {

struct Probe {
    nimbra::accessibility::PasswordFocus focus;
    int said = -1;
};

// The check keeps no list of whom to tell, so the probe looks ten times a second.
gboolean look(gpointer data) {
    auto* probe = static_cast<Probe*>(data);
    const int now = probe->focus.password_focused() ? 1 : 0;
    if (now != probe->said && probe->focus.changes() > 0) {
        std::printf("%s\n", now == 1 ? "password" : "other");
        std::fflush(stdout);
        probe->said = now;
    }
    return G_SOURCE_CONTINUE;
}

} // namespace

int main() {
    Probe probe;
    std::printf("%s\n", probe.focus.listening() ? "listening" : "no bus");
    std::fflush(stdout);
    g_timeout_add(100, look, &probe);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
}
