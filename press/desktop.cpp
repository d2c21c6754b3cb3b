#include "press/desktop.h"

#include "press/process.h"
#include "press/sway_focus.h"
#include "press/text.h"

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nimbra::press {

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// A tool that answers at all answers within this; a selection owner that hangs does not stall
// the shortcut for longer.
constexpr auto tool_timeout = 2000ms;
// On Wayland, how long the focused window gets to read the result after the keys.
constexpr auto wayland_paste_time = 1000ms;
// ... where it cannot be seen whether the window read it: the time it gets.
constexpr auto wayland_fixed_paste_time = 300ms;
// How long the focused window gets to copy its selection after Ctrl+C; with nothing selected
// nothing comes, so this is also what a press with nothing selected waits.
constexpr auto wayland_copy_time = 300ms;
constexpr auto poll_interval = 10ms;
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

// wtype's own keyboard is new to the focused window each time, and Qt drops a key that comes
// before the window has taken its keymap: the keys wait a moment first.
const Args wtype_start{"wtype", "-s", "40"};

// wtype with the arguments that press `keys`.
Args wtype_keys(const std::string& keys) {
    Args args = wtype_start;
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

// On Wayland a key sent to select the text before the cursor goes to whatever has the focus, and a
// terminal's shell would take Shift+Home as typed: such keys are sent only where the compositor
// tells which window has the focus, and it is no terminal.
const std::string focus_unknown =
    "nothing is selected, and this desktop does not tell whether the focused window is a "
    "terminal, which would take the keys that select the line as typed; nothing was changed: "
    "select the text and press again, or type through NIMBRA's IBus engine, whose key repairs "
    "the line in place";

class Wayland final : public Desktop {
public:
    explicit Wayland(std::optional<FocusedWindow> focused) : focused_(std::move(focused)) {}
    Wayland(const Wayland&) = delete;
    Wayland& operator=(const Wayland&) = delete;
    // A refusal after the clipboard was borrowed to read the selection gives it back too.
    ~Wayland() override {
        if (borrowed_) {
            try {
                restore(kept_);
            } catch (const std::exception&) {
            }
        }
    }

    // Where the focused window is known to be no terminal, the selection is what it copies:
    // GTK 4 offers a selection made with the keyboard to no primary selection, and the primary
    // selection may still be another window's.
    std::string selection() override {
        if (keys_allowed()) {
            if (std::optional<std::string> copied = copy_after({})) {
                return std::move(*copied);
            }
        }
        std::optional<Offer> primary = read_picked(
            {"wl-paste", "--list-types", "--primary"}, text_type, [](const std::string& type) {
                return Args{"wl-paste", "--no-newline", "--type", type, "--primary"};
            });
        return primary ? std::move(primary->data) : std::string();
    }

    // Kept too for a refusal after the clipboard was borrowed.
    Kept clipboard() override {
        kept_ = read_clipboard();
        return kept_;
    }

    // Wayland tells no other program when a window took input: the selection is taken as it is.
    bool selection_shown(const std::string&) override { return true; }
    // Nor which program set the primary selection, or when: it is taken as it is.
    bool selection_in_focus() override { return true; }
    bool selected_since(const std::string&) override { return false; }

    std::string select(const std::string& keys) override {
        if (!keys_allowed()) {
            throw DesktopError(focus_unknown);
        }
        std::string failed;
        std::optional<std::string> selected = copy_after(wtype_arguments(keys), &failed);
        if (!selected) {
            throw DesktopError(failed + "; select the text and press again");
        }
        return std::move(*selected);
    }

    std::optional<std::string> reselect(std::size_t steps, const std::string& expected) override {
        (void)expected;
        if (!keys_allowed()) {
            throw DesktopError(focus_unknown);
        }
        Args keys{"-M", "shift"};
        for (std::size_t i = 0; i < steps; ++i) {
            keys.insert(keys.end(), {"-k", "Left"});
        }
        keys.insert(keys.end(), {"-m", "shift"});
        std::string failed;
        std::optional<std::string> selected = copy_after(keys, &failed);
        if (!selected) {
            throw DesktopError(failed + "; nothing was changed");
        }
        if (selected->empty()) {
            return std::nullopt;
        }
        return selected;
    }

    void collapse() override {
        if (keys_allowed()) {
            send_keys(wtype_keys("Right"));
        }
    }

    bool in_terminal() override { return focused_ && terminal_class(focused_->app); }
    std::string focus() override { return focused_ ? "sway-" + focused_->id : std::string(); }

    // Only the clipboard is used: taking the primary selection deselects the text in a GTK 4
    // field, which would then paste beside it.
    Pasted paste(const std::string& text, const std::string& keys) override {
        borrowed_ = true;
        if (focused_) {
            return paste_once(text, keys);
        }
        // wl-copy returns once the selection is set. Without the compositor's data-control (GNOME,
        // weston) whether the window read it cannot be seen, so it gets a fixed time.
        if (const auto failed = run_tool({"wl-copy", "--type", utf8_mime}, text)) {
            throw DesktopError(*failed);
        }
        if (const auto failed = send_keys(wtype_keys(keys))) {
            return {Pasted::Outcome::no_typing, *failed};
        }
        std::this_thread::sleep_for(wayland_fixed_paste_time);
        return {Pasted::Outcome::taken, {}};
    }

    void restore(const Kept& kept) override {
        std::optional<std::string> failed =
            !kept.offers.empty() ? run_tool({"wl-copy", "--type", kept.offers.front().type},
                                            kept.offers.front().data)
                                 : run_tool({"wl-copy", "--clear"});
        borrowed_ = false;
        if (failed) {
            throw DesktopError(*failed);
        }
    }

    void leave(const std::string& text) override {
        restore(Kept{{{utf8_mime, utf8_mime, 8, text}}, {}});
    }

    // Wayland gives programs no way to switch the keyboard's layout.
    bool lock_layout(const std::string&) override { return false; }

    // Only for a terminal, which pastes the primary selection in place of the old text and
    // deselects nothing of a field.
    void offer_primary(const std::string& text) override {
        if (const auto failed = run_tool({"wl-copy", "--primary", "--type", utf8_mime}, text)) {
            throw DesktopError(*failed);
        }
    }

private:
    // In Wayland's clipboard every type is offered by name, so one list tells them all; wl-copy
    // gives back one of them, and the others are named as lost.
    static Kept read_clipboard() {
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

    // The result offered for one paste only, so that wl-copy ends once the focused window has read
    // it: a success is said only then.
    Pasted paste_once(const std::string& text, const std::string& keys) {
        Process offer({"wl-copy", "--foreground", "--paste-once", "--type", utf8_mime},
                      Streams{.input = true}, text);
        offer.pump(Clock::now() + tool_timeout);
        if (!offered(offer)) {
            if (const std::optional<int> status = offer.wait(Clock::now()); status) {
                throw DesktopError("wl-copy failed (status " + std::to_string(*status) +
                                   "); nothing was changed");
            }
            throw DesktopError("wl-copy did not set the clipboard in time; nothing was changed");
        }
        if (const auto failed = send_keys(wtype_keys(keys))) {
            return {Pasted::Outcome::no_typing, *failed};
        }
        if (offer.wait(Clock::now() + wayland_paste_time) == 0) {
            return {Pasted::Outcome::taken, {}};
        }
        return {Pasted::Outcome::not_taken, {}};
    }

    bool keys_allowed() const { return focused_ && !terminal_class(focused_->app); }

    // What the focused window copies on Ctrl+C after the wtype arguments `keys`: the clipboard
    // is emptied first, so that a window with nothing selected copies nothing (then ""). Nothing
    // when the keys could not be sent, `failed` then saying why.
    std::optional<std::string> copy_after(Args keys, std::string* failed = nullptr) {
        borrowed_ = true;
        run_tool({"wl-copy", "--clear"});
        Args args = wtype_start;
        args.insert(args.end(), keys.begin(), keys.end());
        args.insert(args.end(), {"-M", "ctrl", "-k", "c", "-m", "ctrl"});
        if (const auto not_sent = send_keys(args)) {
            if (failed != nullptr) {
                *failed = *not_sent;
            }
            return std::nullopt;
        }
        const Clock::time_point deadline = Clock::now() + wayland_copy_time;
        do {
            const std::vector<std::string> types = list_types({"wl-paste", "--list-types"});
            if (const std::optional<std::string> type = text_type(types)) {
                return read_tool({"wl-paste", "--no-newline", "--type", *type})
                    .value_or(std::string());
            }
            std::this_thread::sleep_for(poll_interval);
        } while (Clock::now() < deadline);
        return std::string();
    }

    // Whether the clipboard offers text from `offer` (still running): listing the types reads
    // none of them, so the one paste is left for the window.
    static bool offered(Process& offer) {
        const Clock::time_point deadline = Clock::now() + tool_timeout;
        while (Clock::now() < deadline) {
            if (offer.wait(Clock::now())) {
                return false;
            }
            if (text_type(list_types({"wl-paste", "--list-types"}))) {
                return true;
            }
            std::this_thread::sleep_for(poll_interval);
        }
        return false;
    }

    std::optional<FocusedWindow> focused_;
    Kept kept_;
    bool borrowed_ = false;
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
    return std::make_unique<Wayland>(sway_focused());
}

} // namespace nimbra::press
