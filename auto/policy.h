#pragma once
// Whether nimbra-auto may read the keys typed into the focused window: asked before each key.

#include <cstdint>
#include <string>

namespace nimbra::autotype {

struct FocusedWindow {
    std::string wm_class;  // the class of its top-level window ("XTerm"), empty when none is set
    std::uint32_t id = 0;  // the window that has the focus
    std::uint32_t pid = 0; // its top-level's _NET_WM_PID (the program's process), 0 when not set
};

class Policy {
public:
    virtual ~Policy() = default;
    virtual bool allows(const FocusedWindow& window) = 0;
    // Reads the user's settings again (the settings window changed them).
    virtual void reload() {}
};

// Every window.
class AllowAll : public Policy {
public:
    bool allows(const FocusedWindow&) override { return true; }
};

} // namespace nimbra::autotype
