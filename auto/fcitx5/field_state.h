#pragma once
// What the addon keeps for each input context: its typing, its fix key and the numbering of its
// keys, as an fcitx5 property of the context.

#include "input_method/field_fix.h"
#include "input_method/keycode_reader.h"
#include "input_method/session.h"
#include "input_method/typist.h"

#include <fcitx/inputcontextproperty.h>
#include <string>

namespace nimbra::auto_fcitx5 {

class FieldState : public fcitx::InputContextProperty {
public:
    explicit FieldState(input_method::Session& session)
        : typist(session), fix(session.layouts(), session.repairer()),
          // fcitx5's front ends hand X's keycodes.
          keys(session.layouts(), 0) {}

    input_method::Typist typist;
    input_method::FieldFix fix;
    input_method::KeycodeReader keys;
    // The context's input method as the last key found it: a change is the user's choice of a
    // layout, which the typing follows.
    std::string input_method;
    // The last key erased text, so the client's reset that follows it is not a click's.
    bool erased = false;
};

} // namespace nimbra::auto_fcitx5
