#include "app/widgets/announcer.h"

#include "app/widgets/accessible_events.h"
#include "app/widgets/accessible_factory.h"

#include <QAccessible>
#include <QTextBoundaryFinder>

namespace nimbra {

namespace {

// The first `count` characters (grapheme clusters) of `text`.
QString first_characters(const QString& text, qsizetype count) {
    if (text.size() <= count) {
        return text;
    }
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype n = 0; n < count; ++n) {
        const qsizetype next = characters.toNextBoundary();
        if (next == -1) {
            break;
        }
        end = next;
    }
    return text.first(end);
}

} // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    install_accessible_factory();
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void Announcer::say(const QString& message) {
    // A new object each time: a screen reader that kept the last message's name must not say it
    // again.
    renew_accessible_objects(this);
    setAccessibleName(first_characters(message, max_length));
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace nimbra
