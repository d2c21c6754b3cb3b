#pragma once
// What the indicator shows of the daemon's state: its icon (the layout the next word is typed
// on, in a badge coloured by the state) and its tooltip, in words.

#include "control/controlled.h"

#include <QIcon>
#include <QString>
#include <optional>

namespace nimbra::indicator {

// Nothing for no daemon running.
QIcon status_icon(const std::optional<autotype::Status>& status);
QString status_tooltip(const std::optional<autotype::Status>& status);
// The layout as the badge shows it: "US", "UA" (a variant left out).
QString layout_badge(const std::string& layout);

} // namespace nimbra::indicator
