#pragma once
// The one guard each entry from fcitx5 runs its C++ behind: an exception that crossed into
// fcitx5's event loop would end the user's input method, so it is logged and the event left to
// fcitx5 as if the addon were not there.

#include <exception>
#include <fcitx-utils/log.h>

namespace nimbra::auto_fcitx5 {

template <typename Work> void guarded(const char* what, Work&& work) noexcept {
    try {
        work();
    } catch (const std::exception& error) {
        FCITX_ERROR() << "nimbra: " << what << " failed: " << error.what();
    } catch (...) {
        FCITX_ERROR() << "nimbra: " << what << " failed";
    }
}

} // namespace nimbra::auto_fcitx5
