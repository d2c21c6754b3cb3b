#pragma once

#include <QObject>

class QWidget;

namespace nimbra {

// A scroll area raises its scroll bars each time it lays them out; this puts the outline and the
// focus ring back above them, the outline last, as they are above the rest of the field.
class OverlaysOnTop : public QObject {
public:
    explicit OverlaysOnTop(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* area_;
};

} // namespace nimbra
