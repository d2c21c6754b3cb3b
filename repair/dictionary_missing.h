#pragma once
// The error a repair cannot start without.

#include <stdexcept>

namespace nimbra::repair {

// One line naming what is missing, e.g. the Debian packages to install.
class DictionaryMissing : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

} // namespace nimbra::repair
