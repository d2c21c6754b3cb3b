// Start-up probe for the smallest Qt Widgets window: the baseline the real window's start-up is
// compared with. Same application settings and same first-paint exit as nimbra_startup_probe.

#include "bench/app/probe_support.h"

int main(int argc, char* argv[]) {
    return probe::run_plain_window(argc, argv, nullptr);
}
