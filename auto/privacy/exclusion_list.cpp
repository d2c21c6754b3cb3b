#include "auto/privacy/exclusion_list.h"

#include "report/report.h"
#include "runtime/user_file.h"
#include "runtime/xdg_home.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace nimbra::autotype {

namespace {

// Where a wrongly typed word is a secret, goes to another machine, or is a game's key.
constexpr std::string_view built_in[] = {
    // password managers and the desktops' password prompts
    "keepassxc",
    "org.keepassxc.keepassxc",
    "keepass2",
    "keepass",
    "keepassx",
    "1password",
    "bitwarden",
    "enpass",
    "gnome-keyring-prompt",
    "gcr-prompter",
    "seahorse",
    "kwalletd5",
    "kwalletd6",
    "kwalletmanager5",
    "ksecretd",
    "polkit-gnome-authentication-agent-1",
    "polkit-kde-authentication-agent-1",
    "polkit-mate-authentication-agent-1",
    "lxpolkit",
    "xfce-polkit",
    "pinentry*",
    "gcr-viewer",
    "ssh-askpass*",
    "gnome-ssh-askpass",
    "ksshaskpass",
    "lxqt-openssh-askpass",
    "lxqt-policykit-agent",
    // screen lockers and greeters (raw keys reach nimbra-auto behind their grab)
    "xscreensaver",
    "i3lock",
    "xsecurelock",
    "light-locker",
    "xfce4-screensaver",
    "mate-screensaver",
    "cinnamon-screensaver",
    "kscreenlocker_greet",
    "lightdm-gtk-greeter",
    "xlock",
    // remote desktops and virtual machines: the keys are another system's
    "remmina",
    "org.remmina.remmina",
    "xfreerdp",
    "wlfreerdp",
    "rdesktop",
    "vncviewer",
    "tigervnc*",
    "krdc",
    "vinagre",
    "org.gnome.connections",
    "x2goclient",
    "anydesk",
    "teamviewer",
    "rustdesk",
    "remote-viewer",
    "virt-viewer",
    "virt-manager",
    "virtualbox machine",
    "qemu*",
    "gnome-boxes",
    // game launchers and games
    "steam",
    "steam_app_*",
    "lutris",
    // NIMBRA's own windows: VARNOLITE's source field holds the text the user is about to convert
    "nimbra",
    "nimbra-*",
};

std::string lower(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return lowered;
}

std::string_view trimmed(std::string_view line) {
    constexpr std::string_view blanks = " \t\r";
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(blanks) - first + 1);
}

bool entry_matches(std::string_view entry, std::string_view name) {
    if (entry.ends_with('*')) {
        return name.starts_with(entry.substr(0, entry.size() - 1));
    }
    return name == entry;
}

} // namespace

ExclusionList::ExclusionList() : entries_(std::begin(built_in), std::end(built_in)) {}

ExclusionList ExclusionList::load() {
    ExclusionList list;
    const std::string path = user_file();
    const runtime::UserFile file = runtime::read_user_file(path);
    if (file.cut) {
        report::say("only the first " + std::to_string(runtime::user_file_limit >> 20) +
                    " MiB of " + report::quoted(path) + " is read");
    }
    std::istringstream lines(file.text);
    list.read(lines);
    return list;
}

std::string ExclusionList::user_file() {
    return runtime::xdg_home(runtime::config_home) + "/nimbra/auto-exclude";
}

void ExclusionList::read(std::istream& lines) {
    for (std::string line; std::getline(lines, line);) {
        const std::string_view entry = trimmed(std::string_view(line).substr(0, line.find('#')));
        if (entry.starts_with('!')) {
            take_off(trimmed(entry.substr(1)));
        } else if (!entry.empty()) {
            add(entry);
        }
    }
}

void ExclusionList::add(std::string_view entry) {
    entries_.push_back(lower(entry));
}

void ExclusionList::take_off(std::string_view entry) {
    std::erase(entries_, lower(entry));
}

bool ExclusionList::matches(std::string_view name) const {
    const std::string lowered = lower(name);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const std::string& entry) { return entry_matches(entry, lowered); });
}

bool ExclusionList::excludes(std::string_view wm_class) const {
    while (!wm_class.empty()) {
        const std::size_t end = std::min(wm_class.find('\0'), wm_class.size());
        if (end > 0 && matches(wm_class.substr(0, end))) {
            return true;
        }
        wm_class.remove_prefix(std::min(end + 1, wm_class.size()));
    }
    return false;
}

} // namespace nimbra::autotype
