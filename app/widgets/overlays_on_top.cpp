#include "app/widgets/overlays_on_top.h"

#include "app/widgets/focus_ring.h"
#include "app/widgets/outline.h"

#include <QEvent>
#include <QWidget>

namespace nimbra {

OverlaysOnTop::OverlaysOnTop(QWidget* area) : QObject(area), area_(area) {}

bool OverlaysOnTop::eventFilter(QObject* /*watched*/, QEvent* event) {
    if (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) {
        for (auto* ring : area_->findChildren<FocusRing*>(Qt::FindDirectChildrenOnly)) {
            ring->raise();
        }
        for (auto* outline : area_->findChildren<Outline*>(Qt::FindDirectChildrenOnly)) {
            outline->raise();
        }
    }
    return false;
}

} // namespace nimbra
