#include "app/widgets/scroll_bar_hold.h"

#include <QPlainTextEdit>

namespace nimbra {

ScrollBarHold::ScrollBarHold(QPlainTextEdit* field, qsizetype incoming)
    : field_(incoming >= long_text && field->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                 ? field
                 : nullptr) {
    if (field_ != nullptr) {
        field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
}

ScrollBarHold::~ScrollBarHold() {
    if (field_ != nullptr) {
        field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

} // namespace nimbra
