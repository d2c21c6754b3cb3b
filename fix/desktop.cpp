#include "desktop.h"

#include "process.h"
#include "text.h"

#include <cstdlib>
#include <thread>
#include <vector>

namespace nimbra::fix {

namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// A tool that answers at all answers within this; a selection owner that hangs does not stall
// the shortcut for longer.
constexpr auto tool_timeout = 2000ms;
// On X11, how long the focused window gets to read the result after the keys went out.
constexpr auto paste_timeout = 1500ms;
// On Wayland, how long the focused window gets to read the result after the keys.
constexpr auto wayland_paste_time = 300ms;
// How long a clipboard manager gets to read the result before the keys go out.
constexpr auto clipboard_manager_time = 10ms;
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

// A selection's contents in the type `pick` chooses from the list of types `list` prints;
// `read(type)` is the command that reads them in that type.
template <typename Pick, typename Read>
std::optional<Kept> read_picked(const Args& list, Pick pick, Read read) {
    const std::optional<std::string> types = read_tool(list);
    if (!types) {
        return std::nullopt;
    }
    const std::optional<std::string> type = pick(split_lines(*types));
    if (!type) {
        return std::nullopt;
    }
    std::optional<std::string> data = read_tool(read(*type));
    if (!data) {
        return std::nullopt;
    }
    return Kept{*type, std::move(*data)};
}

class X11 final : public Desktop {
public:
    // The selection and the clipboard's text are asked for at once; only a clipboard without
    // text takes a second round, to learn what else it holds.
    Snapshot snapshot() override {
        Process primary({"xclip", "-o", "-selection", "primary", "-t", "UTF8_STRING"},
                        {.output = true});
        Process clipboard_text({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"},
                               {.output = true});
        const auto deadline = Clock::now() + tool_timeout;
        Snapshot snapshot;
        if (primary.wait(deadline) == 0) {
            snapshot.selection = primary.output();
        }
        if (clipboard_text.wait(deadline) == 0) {
            snapshot.clipboard = Kept{"UTF8_STRING", clipboard_text.output()};
        } else {
            snapshot.clipboard = other_contents();
        }
        return snapshot;
    }

    // The fast path: one xclip owns each selection in the foreground and says on standard
    // error when it has taken it and when a window has read it, so the keys go out as soon as
    // the result is there and the clipboard comes back as soon as the paste is done.
    Pasted paste(const std::string& text, const std::string& keys) override {
        clipboard_owner_ = own("clipboard", text);
        primary_owner_ = own("primary", text);
        wait_until_owned(*clipboard_owner_);
        wait_until_owned(*primary_owner_);
        // A clipboard manager reads every new clipboard at once; its read is not the paste.
        pump_owners(Clock::now() + clipboard_manager_time);
        const int answered_before = answered();

        if (const auto failed = send_keys({"xdotool", "key", "--clearmodifiers", keys})) {
            return {Pasted::Outcome::no_typing, *failed};
        }
        const auto deadline = Clock::now() + paste_timeout;
        while (answered() == answered_before && Clock::now() < deadline) {
            pump_owners(std::min(deadline, Clock::now() + 2ms));
        }
        return {answered() > answered_before ? Pasted::Outcome::taken : Pasted::Outcome::not_taken,
                {}};
    }

    void restore(const std::optional<Kept>& kept) override {
        if (kept) {
            // A background xclip takes the clipboard over, and the owner that served the paste
            // ends on losing it.
            if (const auto failed = run_tool(
                    {"xclip", "-i", "-selection", "clipboard", "-t", kept->type}, kept->data)) {
                throw DesktopError(*failed);
            }
            clipboard_owner_->wait(Clock::now() + 300ms);
        }
        end_owners();
    }

    void leave(const std::string& text) override { restore(Kept{"UTF8_STRING", text}); }

private:
    static std::optional<Kept> other_contents() {
        std::optional<Kept> kept =
            read_picked({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}, kept_type,
                        [](const std::string& type) {
                            return Args{"xclip", "-o", "-selection", "clipboard", "-t", type};
                        });
        if (kept && text_type({kept->type})) {
            kept->type = "UTF8_STRING";
        }
        return kept;
    }

    static std::unique_ptr<Process> own(const std::string& selection, const std::string& text) {
        return std::make_unique<Process>(
            Args{"xclip", "-i", "-selection", selection, "-t", "UTF8_STRING", "-verbose"},
            Streams{.input = true, .errors = true}, text);
    }

    static void wait_until_owned(Process& owner) {
        if (!owner.pump(Clock::now() + tool_timeout,
                        [&] { return xclip_requests_answered(owner.errors()) >= 0; })) {
            throw DesktopError("xclip could not take the selection");
        }
    }

    void pump_owners(Clock::time_point until) {
        do {
            for (Process* owner : {clipboard_owner_.get(), primary_owner_.get()}) {
                owner->pump(std::min(until, Clock::now() + 1ms));
            }
        } while (Clock::now() < until);
    }

    int answered() const {
        return xclip_requests_answered(clipboard_owner_->errors()) +
               xclip_requests_answered(primary_owner_->errors());
    }

    // An owner that is gone leaves its selection empty.
    void end_owners() {
        clipboard_owner_->terminate();
        primary_owner_->terminate();
    }

    std::unique_ptr<Process> clipboard_owner_;
    std::unique_ptr<Process> primary_owner_;
};

class Wayland final : public Desktop {
public:
    Snapshot snapshot() override {
        std::optional<Kept> primary = read_picked(
            {"wl-paste", "--list-types", "--primary"}, text_type, [](const std::string& type) {
                return Args{"wl-paste", "--no-newline", "--type", type, "--primary"};
            });
        // In Wayland's clipboard every type is offered by name, so one list tells them all.
        return {primary ? std::move(primary->data) : std::string(),
                read_picked({"wl-paste", "--list-types"}, kept_type, [](const std::string& type) {
                    return Args{"wl-paste", "--no-newline", "--type", type};
                })};
    }

    // wl-copy returns once the selection is set. No Wayland program can see when another has
    // read the clipboard (a clipboard manager, weston's own among them, reads and keeps every
    // new selection at once), so the window gets a fixed time to paste after the keys.
    Pasted paste(const std::string& text, const std::string& keys) override {
        if (const auto failed = run_tool({"wl-copy", "--type", utf8_mime}, text)) {
            throw DesktopError(*failed);
        }
        // Compositors without a primary selection refuse this; the clipboard is enough.
        primary_set_ = !run_tool({"wl-copy", "--primary", "--type", utf8_mime}, text);

        Args type_keys{"wtype"};
        for (std::string& arg : wtype_arguments(keys)) {
            type_keys.push_back(std::move(arg));
        }
        if (const auto failed = send_keys(type_keys)) {
            return {Pasted::Outcome::no_typing, *failed};
        }
        std::this_thread::sleep_for(wayland_paste_time);
        return {Pasted::Outcome::taken, {}};
    }

    void restore(const std::optional<Kept>& kept) override {
        std::optional<std::string> failed =
            kept ? run_tool({"wl-copy", "--type", kept->type}, kept->data)
                 : run_tool({"wl-copy", "--clear"});
        clear_primary();
        if (failed) {
            throw DesktopError(*failed);
        }
    }

    void leave(const std::string& text) override { restore(Kept{utf8_mime, text}); }

private:
    void clear_primary() {
        if (primary_set_) {
            run_tool({"wl-copy", "--primary", "--clear"});
        }
    }

    bool primary_set_ = false;
};

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

std::unique_ptr<Desktop> open_desktop() {
    if (set("WAYLAND_DISPLAY")) {
        return std::make_unique<Wayland>();
    }
    if (set("DISPLAY")) {
        return std::make_unique<X11>();
    }
    return nullptr;
}

} // namespace nimbra::fix
