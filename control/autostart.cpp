#include "control/autostart.h"

#include "runtime/xdg_home.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace nimbra::autotype {

std::string user_autostart_path() {
    return runtime::xdg_home(runtime::config_home) + "/autostart/nimbra-auto.desktop";
}

std::string autostart_entry(bool enabled, const std::string& program) {
    const std::string on = enabled ? "true" : "false";
    const std::string hidden = enabled ? "false" : "true";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=NIMBRA repair as you type\n"
           "Comment=Repairs each word typed in the wrong keyboard layout as soon as it ends\n"
           "Exec=" +
           program +
           "\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=" +
           on + "\nHidden=" + hidden + "\n";
}

void write_user_autostart(bool enabled, const std::string& program) {
    const std::filesystem::path path = user_autostart_path();
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        throw std::system_error(error, "cannot make " + path.parent_path().string());
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << autostart_entry(enabled, program);
    file.close();
    if (!file) {
        throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
}

} // namespace nimbra::autotype
