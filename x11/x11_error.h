#pragma once
// What the X11 library throws when the server is missing, lacks an extension or breaks the
// connection. Its message is one line a user can act on, so a program may print it as it is.

#include <stdexcept>

namespace nimbra::x11 {

class X11Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace nimbra::x11
