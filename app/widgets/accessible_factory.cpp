#include "app/widgets/accessible_factory.h"

#include "app/widgets/announcer.h"
#include "app/widgets/caption.h"
#include "app/widgets/flat_button.h"
#include "app/widgets/flat_button_accessible.h"
#include "app/widgets/free_container.h"
#include "app/widgets/free_container_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace nimbra {

namespace {

QAccessibleInterface* accessible_for(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("nimbra::Caption")) {
        return new QAccessibleWidget(static_cast<Caption*>(object), QAccessible::StaticText);
    }
    if (class_name == QLatin1String("nimbra::FlatButton")) {
        return new FlatButtonAccessible(static_cast<FlatButton*>(object));
    }
    if (class_name == QLatin1String("nimbra::Announcer")) {
        return new QAccessibleWidget(static_cast<Announcer*>(object), QAccessible::Notification);
    }
    if (class_name == QLatin1String("nimbra::FreeContainer")) {
        return new FreeContainerAccessible(static_cast<FreeContainer*>(object));
    }
    // A plain top-level widget is the program's window, read as a frame as its title bar shows.
    if (class_name == QLatin1String("QWidget") && object->isWidgetType() &&
        static_cast<QWidget*>(object)->isWindow()) {
        auto* window = static_cast<QWidget*>(object);
        return new QAccessibleWidget(window, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void install_accessible_factory() {
    static const bool installed = [] {
        QAccessible::installFactory(accessible_for);
        return true;
    }();
    (void)installed;
}

} // namespace nimbra
