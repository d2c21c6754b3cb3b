#include "input_method/session.h"

namespace nimbra::input_method {

Session::Session(repair::KeyboardLayouts layouts, std::optional<repair::Repairer> repairer,
                 typing::Exceptions exceptions, bool erase_with_keys)
    : layouts_(std::move(layouts)), repairer_(std::move(repairer)),
      exceptions_(std::move(exceptions)), erase_with_keys_(erase_with_keys) {
    if (repairer_) {
        auto_repair_.emplace(*repairer_, layouts_, exceptions_);
    }
}

void Session::set_layout(std::size_t layout) noexcept {
    if (layout < layouts_.names.size()) {
        layout_ = layout;
    }
}

} // namespace nimbra::input_method
