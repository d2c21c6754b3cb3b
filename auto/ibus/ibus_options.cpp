#include "auto/ibus/ibus_options.h"

#include "keyboard/layout_names.h"

namespace nimbra::auto_ibus {

Options parse(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--ibus") {
            options.ibus = true;
        } else if (arg == "--erase-with-keys") {
            options.erase_with_keys = true;
        } else if (arg == "--layouts") {
            if (++i == args.size()) {
                throw UsageError("--layouts needs a list of layouts, such as us,ua");
            }
            options.layouts = args[i];
        } else if (arg.starts_with("--layouts=")) {
            options.layouts = arg.substr(arg.find('=') + 1);
        } else {
            throw UsageError("unknown option '" + arg + "' (see --help)");
        }
    }
    return options;
}

std::string help_text() {
    return "Usage: nimbra-auto-ibus [--layouts LIST] [--erase-with-keys]\n"
           "The IBus engine \"nimbra\": types the keys on your layouts and repairs each word\n"
           "typed in the wrong one as soon as it ends. ibus-daemon starts it (with --ibus)\n"
           "once the engine is chosen: ibus engine nimbra.\n"
           "\n"
           "  --layouts LIST     the layouts, as XKB names them (us,ua; us,ua(legacy));\n"
           "                     by default those chosen in nimbra-settings (layouts= in\n"
           "                     ~/.config/nimbra/auto.conf), else the system's, else us,ua\n"
           "  --erase-with-keys  repair with BackSpace keys, also where the program offers\n"
           "                     to erase the text before the cursor itself\n"
           "  --ibus             started by ibus-daemon from the component file\n"
           "  --help, --version\n";
}

std::string layouts_to_use(const Options& options, const std::string& chosen,
                           std::string& problem) {
    if (!options.layouts.empty() || chosen.empty()) {
        return options.layouts;
    }
    try {
        keyboard::parse_layout_list(chosen);
        return chosen;
    } catch (const keyboard::LayoutError& error) {
        problem = std::string("the layouts chosen in auto.conf are left out: ") + error.what();
        return {};
    }
}

} // namespace nimbra::auto_ibus
