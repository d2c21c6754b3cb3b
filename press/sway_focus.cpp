/*
 * Asks sway for its window tree through swaymsg and picks out the window that has the keyboard.
 * sway_focused() runs the program and hands its JSON to focused_in_tree(), which parses it, has
 * find_focused() search it depth first, and turns the node found into an id and an application
 * name. Outside a sway session, or when swaymsg cannot start or prints something that is not JSON,
 * the answer is nullopt.
 */
#include "press/sway_focus.h"

#include "press/process.h"

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace nimbra::press {

namespace {

using Json = nlohmann::json;

// Only a window holds an app_id or X11 properties: the outputs and workspaces sway marks as
// focused on the way down hold neither.
bool is_window(const Json& node) {
    // The key being there is enough, even with a null value; app_of() checks separately that the
    // value is a string.
    return node.contains("app_id") || node.contains("window_properties");
}

std::string app_of(const Json& node) {
    if (const auto app = node.find("app_id"); app != node.end() && app->is_string()) {
        return app->get<std::string>();
    }
    if (const auto properties = node.find("window_properties"); properties != node.end()) {
        if (const auto cls = properties->find("class");
            cls != properties->end() && cls->is_string()) {
            return cls->get<std::string>();
        }
    }
    return {};
}

const Json* find_focused(const Json& node) {
    if (node.value("focused", false) && is_window(node)) {
        return &node;
    }
    // Floating windows hang in a list of their own, so a search of "nodes" alone would miss them.
    for (const char* children : {"nodes", "floating_nodes"}) {
        if (const auto list = node.find(children); list != node.end() && list->is_array()) {
            for (const Json& child : *list) {
                if (const Json* found = find_focused(child)) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

} // namespace

std::optional<FocusedWindow> focused_in_tree(std::string_view tree) {
    const Json root = Json::parse(tree, nullptr, false);
    if (root.is_discarded()) {
        return std::nullopt;
    }
    const Json* focused = find_focused(root);
    if (focused == nullptr) {
        return std::nullopt;
    }
    const auto id = focused->find("id");
    // dump() writes the id as JSON text, so the number 12 becomes "12".
    return FocusedWindow{id != focused->end() ? id->dump() : std::string(), app_of(*focused)};
}

std::optional<FocusedWindow> sway_focused() {
    using namespace std::chrono_literals;
    const char* socket = std::getenv("SWAYSOCK");
    if (socket == nullptr || *socket == '\0') {
        return std::nullopt;
    }
    try {
        const Result tree = run({"swaymsg", "--raw", "-t", "get_tree"}, {}, 1000ms);
        // run() gives status -1 when swaymsg was killed at the deadline, so a late answer counts
        // as none.
        return tree.status == 0 ? focused_in_tree(tree.output) : std::nullopt;
    } catch (const SpawnError&) {
        return std::nullopt;
    }
}

} // namespace nimbra::press
