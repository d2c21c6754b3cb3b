#include "app/widgets/field_document_layout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace nimbra {

void FieldDocumentLayout::documentChanged(int from, int removed, int added) {
    const int end = from + added;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= end;
         block = block.next()) {
        if (block.length() >= long_paragraph) {
            block.layout()->setCacheEnabled(true);
        }
    }
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
}

} // namespace nimbra
