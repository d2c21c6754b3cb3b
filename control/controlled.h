#pragma once
// What nimbra-auto's control socket and its Pause key act on: the daemon's pausing and its undo
// of the last automatic repair, and what the status indicator shows of it.

#include <string>

namespace nimbra::autotype {

// What the daemon is doing, as the indicator shows it.
struct Status {
    enum class State {
        running,
        paused,
        not_reading
    }; // not_reading: a password field, an
       // excluded program has the focus
    State state = State::running;
    std::string layout; // the layout the next word is typed on ("us"), empty when not known
    // The last repair, before and after; both empty when there was none.
    std::string before;
    std::string after;
    // The X display the daemon reads and types on (":0"); empty when it does not say.
    std::string display{};

    bool operator==(const Status&) const = default;
};

class Controlled {
public:
    virtual ~Controlled() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool paused() const = 0;
    // Puts the last automatic repair back; false when there is none to put back.
    virtual bool undo_last() = 0;
    // Why the word just put back cannot be learned (its file cannot be written); empty when it
    // can.
    virtual std::string learning_problem() const { return {}; }
    virtual Status status() const {
        return Status{paused() ? Status::State::paused : Status::State::running, {}, {}, {}};
    }
    // Reads again the files the user's settings are kept in.
    virtual void reload() {}
};

} // namespace nimbra::autotype
