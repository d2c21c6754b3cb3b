#include "fix/desktop.h"

#include "fix/process.h"
#include "fix/text.h"

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nimbra::fix {

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// A tool that answers at all answers within this; a selection owner that hangs does not stall
// the shortcut for longer.
constexpr auto tool_timeout = 2000ms;
// On Wayland, how long the focused window gets to read the result after the keys.
constexpr auto wayland_paste_time = 300ms;
// How long the focused window gets to select text after the keys that select.
constexpr auto wayland_select_time = 100ms;
constexpr const char* utf8_mime = "text/plain;charset=utf-8";

// The tool's output, or nullopt when it failed (an empty selection, most often).
std::optional<std::string> read_tool(const Args& args) {
    Result result = run(args, {}, tool_timeout);
    if (result.status != 0) {
        return std::nullopt;
    }
    return std::move(result.output);
}

// Runs a tool that sets a selection or sends keys; its first error line when it fails.
std::optional<std::string> run_tool(const Args& args, std::string_view input = {}) {
    const Result result = run(args, input, tool_timeout);
    if (result.status == 0) {
        return std::nullopt;
    }
    const std::vector<std::string> lines = split_lines(result.errors);
    return args[0] + (lines.empty() ? std::string(" failed") : ": " + lines.front());
}

// Runs the tool that sends the keys; why they could not be sent, when they could not.
std::optional<std::string> send_keys(const Args& args) {
    try {
        return run_tool(args);
    } catch (const SpawnError& e) {
        return e.what();
    }
}

// The lines a listing tool printed; none when it failed.
std::vector<std::string> list_types(const Args& list) {
    const std::optional<std::string> types = read_tool(list);
    return types ? split_lines(*types) : std::vector<std::string>{};
}

// Names under which wl-copy offers text besides the one it was given.
bool text_alias(std::string_view type) {
    return type == "text/plain" || type == "TEXT" || type == "STRING" || type == "UTF8_STRING" ||
           type.starts_with("text/plain;charset=");
}

// wtype with the arguments that press `keys`.
Args wtype_keys(const std::string& keys) {
    Args args{"wtype"};
    for (std::string& arg : wtype_arguments(keys)) {
        args.push_back(std::move(arg));
    }
    return args;
}

// A selection's contents in the type `pick` chooses from the list of types `list` prints;
// `read(type)` is the command that reads them in that type.
template <typename Pick, typename Read>
std::optional<Offer> read_picked(const Args& list, Pick pick, Read read) {
    const std::optional<std::string> type = pick(list_types(list));
    if (!type) {
        return std::nullopt;
    }
    std::optional<std::string> data = read_tool(read(*type));
    if (!data) {
        return std::nullopt;
    }
    return Offer{*type, *type, 8, std::move(*data)};
}

class Wayland final : public Desktop {
public:
    std::string selection() override {
        std::optional<Offer> primary = read_picked(
            {"wl-paste", "--list-types", "--primary"}, text_type, [](const std::string& type) {
                return Args{"wl-paste", "--no-newline", "--type", type, "--primary"};
            });
        return primary ? std::move(primary->data) : std::string();
    }

    // In Wayland's clipboard every type is offered by name, so one list tells them all; wl-copy
    // gives back one of them, and the others are named as lost.
    Kept clipboard() override {
        Kept clipboard;
        const std::vector<std::string> types = list_types({"wl-paste", "--list-types"});
        const std::optional<std::string> kept = kept_type(types);
        if (!kept) {
            return clipboard;
        }
        std::optional<std::string> data = read_tool({"wl-paste", "--no-newline", "--type", *kept});
        if (!data) {
            clipboard.lost = types;
            return clipboard;
        }
        const bool text = text_type({*kept}).has_value();
        clipboard.offers.push_back({*kept, *kept, 8, std::move(*data)});
        for (const std::string& type : types) {
            // wl-copy offers text under its usual other names of its own accord.
            if (type != *kept && !(text && text_alias(type))) {
                clipboard.lost.push_back(type);
            }
        }
        return clipboard;
    }

    // Wayland tells no other program when a window took input: the selection is taken as it is.
    bool selection_shown(const std::string&) override { return true; }

    std::string select(const std::string& keys) override {
        if (const auto failed = send_keys(wtype_keys(keys))) {
            throw DesktopError(*failed + "; select the text and press again");
        }
        std::this_thread::sleep_for(wayland_select_time);
        return selection();
    }

    std::optional<std::string> reselect(std::size_t steps, const std::string& expected) override {
        (void)expected;
        Args args{"wtype", "-M", "shift"};
        for (std::size_t i = 0; i < steps; ++i) {
            args.insert(args.end(), {"-k", "Left"});
        }
        args.insert(args.end(), {"-m", "shift"});
        if (const auto failed = send_keys(args)) {
            throw DesktopError(*failed + "; nothing was changed");
        }
        std::this_thread::sleep_for(wayland_select_time);
        return selection();
    }

    void collapse() override { send_keys(wtype_keys("Right")); }

    // Wayland tells no program which window has the keyboard.
    bool in_terminal() override { return false; }
    std::string focus() override { return {}; }

    // wl-copy returns once the selection is set. No Wayland program can see when another has
    // read the clipboard (a clipboard manager, weston's own among them, reads and keeps every
    // new selection at once), so the window gets a fixed time to paste after the keys.
    Pasted paste(const std::string& text, const std::string& keys) override {
        // wl-copy offers no second type beside the text, so no mark for clipboard managers.
        if (const auto failed = run_tool({"wl-copy", "--type", utf8_mime}, text)) {
            throw DesktopError(*failed);
        }
        // Compositors without a primary selection refuse this; the clipboard is enough.
        primary_set_ = !run_tool({"wl-copy", "--primary", "--type", utf8_mime}, text);

        if (const auto failed = send_keys(wtype_keys(keys))) {
            return {Pasted::Outcome::no_typing, *failed};
        }
        std::this_thread::sleep_for(wayland_paste_time);
        return {Pasted::Outcome::taken, {}};
    }

    void restore(const Kept& kept) override {
        std::optional<std::string> failed =
            !kept.offers.empty() ? run_tool({"wl-copy", "--type", kept.offers.front().type},
                                            kept.offers.front().data)
                                 : run_tool({"wl-copy", "--clear"});
        clear_primary();
        if (failed) {
            throw DesktopError(*failed);
        }
    }

    void leave(const std::string& text) override {
        restore(Kept{{{utf8_mime, utf8_mime, 8, text}}, {}});
    }

    // Wayland gives programs no way to switch the keyboard's layout.
    bool lock_layout(const std::string&) override { return false; }

    void offer_primary(const std::string& text) override {
        if (const auto failed = run_tool({"wl-copy", "--primary", "--type", utf8_mime}, text)) {
            throw DesktopError(*failed);
        }
    }

private:
    void clear_primary() {
        if (primary_set_) {
            run_tool({"wl-copy", "--primary", "--clear"});
        }
    }

    bool primary_set_ = false;
};

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "";
    while (!dirs.empty()) {
        const std::size_t end = std::min(dirs.find(':'), dirs.size());
        const std::string dir(dirs.substr(0, end));
        if (::access(((dir.empty() ? "." : dir) + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        dirs.remove_prefix(std::min(end + 1, dirs.size()));
    }
    return false;
}

} // namespace

std::optional<std::string> text_of(const Kept& clipboard) {
    for (const Offer& offer : clipboard.offers) {
        if (text_type({offer.target}) && offer.format == 8) {
            return offer.data;
        }
    }
    return std::nullopt;
}

std::unique_ptr<Desktop> open_wayland() {
    // A tool found missing halfway would leave the clipboard changed: all are looked for first.
    for (const char* tool : {"wl-paste", "wl-copy", "wtype"}) {
        if (!on_path(tool)) {
            throw SpawnError(tool, ENOENT);
        }
    }
    return std::make_unique<Wayland>();
}

} // namespace nimbra::fix
