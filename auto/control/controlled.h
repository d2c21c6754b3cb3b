#pragma once
// What nimbra-auto's control socket and its Pause key act on: the daemon's pausing and its undo
// of the last automatic repair.

namespace nimbra::autotype {

class Controlled {
public:
    virtual ~Controlled() = default;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual bool paused() const = 0;
    // Puts the last automatic repair back; false when there is none to put back.
    virtual bool undo_last() = 0;
};

} // namespace nimbra::autotype
