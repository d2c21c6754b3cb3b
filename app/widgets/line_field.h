#pragma once

#include "app/widgets/field_look.h"

#include <QLineEdit>
#include <QString>

namespace nimbra {

// Single-line text field.
class LineField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QColor fill READ fill)
public:
    LineField(const QString& hint, const FieldLook& look, int margin, QWidget* parent = nullptr);
    QColor fill() const { return look_.fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FieldLook look_;
};

} // namespace nimbra
