#pragma once

namespace nimbra {

// Makes Qt describe the program's own widgets to assistive technology as they are used: the
// window as a frame, captions as static text, the announcer as a notification, flat buttons as
// buttons whose action is a click, and containers without the pieces that only draw. Installed
// once; every constructor of those widgets calls it.
void install_accessible_factory();

} // namespace nimbra
