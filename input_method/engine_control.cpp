#include "input_method/engine_control.h"

namespace nimbra::input_method {

autotype::Status EngineControl::status() const {
    autotype::Status status;
    status.state = session_.paused()        ? autotype::Status::State::paused
                   : session_.not_reading() ? autotype::Status::State::not_reading
                                            : autotype::Status::State::running;
    if (session_.layout() < session_.layouts().names.size()) {
        status.layout = session_.layouts().names[session_.layout()];
    }
    return status;
}

} // namespace nimbra::input_method
