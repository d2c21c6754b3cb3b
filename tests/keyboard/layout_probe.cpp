// Reads text on standard input and prints it retyped key for key from one layout to another:
// usage: layout_probe x|LAYOUTS FROM TO, where "x" takes the layouts of the X server's keymap and
// LAYOUTS names them ("us,ua(legacy)"); FROM and TO count the layouts from 0. The first line
// printed is the layouts' names, joined with commas.

#include "conversion/utf8.h"
#include "keyboard/system_layouts.h"
#include "keyboard/xkb_keys.h"
#include "repair/language.h"
#include "repair/layout_pair.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    using namespace nimbra;
    if (argc != 4) {
        std::fputs("usage: layout_probe x|LAYOUTS FROM TO\n", stderr);
        return 2;
    }
    std::optional<repair::KeyboardLayouts> layouts;
    if (std::string(argv[1]) == "x") {
        layouts = keyboard::keys_of_x_server();
    } else {
        layouts = keyboard::layouts_for(argv[1]);
    }
    if (!layouts) {
        std::fputs("layout_probe: no keymap on the X server\n", stderr);
        return 1;
    }
    const std::size_t from = std::stoul(argv[2]);
    const std::size_t to = std::stoul(argv[3]);
    if (from >= layouts->names.size() || to >= layouts->names.size()) {
        std::fprintf(stderr, "layout_probe: the keymap has %zu layouts: %s\n",
                     layouts->names.size(), layouts->joined().c_str());
        return 1;
    }
    const repair::LayoutPair pair(*layouts, from, to, repair::language_of_layout(*layouts, from),
                                  repair::language_of_layout(*layouts, to));
    const std::string text(std::istreambuf_iterator<char>(std::cin), {});
    std::cout << layouts->joined() << '\n'
              << utf8::encode(pair.retype(repair::LayoutPair::Side::first, utf8::decode(text)));
    return 0;
}
