#pragma once
// The engine on nimbra-auto's control socket, where no X11 daemon holds it (a Wayland session):
// `nimbra-auto --pause` and the indicator pause it, and the indicator follows its state and the
// layout it types on. The undo of a repair needs the focused field, which only a key reaches: a
// command over the socket has none to undo in.

#include "control/controlled.h"
#include "input_method/session.h"

namespace nimbra::input_method {

class EngineControl : public autotype::Controlled {
public:
    explicit EngineControl(Session& session) : session_(session) {}

    void pause() override { session_.set_paused(true); }
    void resume() override { session_.set_paused(false); }
    bool paused() const override { return session_.paused(); }
    bool undo_last() override { return false; }
    autotype::Status status() const override;

private:
    Session& session_;
};

} // namespace nimbra::input_method
