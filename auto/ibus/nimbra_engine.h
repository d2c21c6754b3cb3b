#pragma once
// The IBus engine "nimbra" as a GObject type: an instance serves the focused fields of the clients
// one after another, turning the keys it is given into the characters of the user's layouts
// through a Typist.

#include <ibus.h>
#include <string>
#include <string_view>

namespace nimbra::accessibility {
class SecretFocus;
}
namespace nimbra::input_method {
class Session;
}

namespace nimbra::auto_ibus {

// The engine's GObject type, for ibus_factory_add_engine. Every instance works with `session`
// (the layouts, the repair, the layout in use) and leaves alone the password fields `focus` tells
// of where the client tells no purpose; both must outlive them all.
GType engine_type(input_method::Session& session, const accessibility::SecretFocus& focus);

// nimbra-fix's command (control/fix_socket.h) done in the focused field; the line to answer.
std::string fix_in_focused_field(std::string_view command);

} // namespace nimbra::auto_ibus
