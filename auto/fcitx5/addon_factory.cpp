// The entry fcitx5 loads the addon through (Library= in nimbra-auto.conf).

#include "auto/fcitx5/guarded.h"
#include "auto/fcitx5/nimbra_addon.h"

#include <fcitx/addonfactory.h>
#include <fcitx/addonmanager.h>

namespace nimbra::auto_fcitx5 {

class NimbraAddonFactory : public fcitx::AddonFactory {
public:
    // Nothing when the addon cannot start: fcitx5 goes on without it.
    fcitx::AddonInstance* create(fcitx::AddonManager* manager) override {
        fcitx::AddonInstance* made = nullptr;
        guarded("the addon's start", [&] { made = new NimbraAddon(*manager->instance()); });
        return made;
    }
};

} // namespace nimbra::auto_fcitx5

FCITX_ADDON_FACTORY(nimbra::auto_fcitx5::NimbraAddonFactory)
