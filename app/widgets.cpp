#include "widgets.h"

#include "text_bridge.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QProxyStyle>
#include <QRectF>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace nimbra {

namespace {

QFont caption_font(int pixel_size) {
    QFont font; // the application's default family
    font.setPixelSize(pixel_size);
    font.setBold(true);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    return font;
}

QFont field_font() {
    QFont font(field_font_family());
    font.setPixelSize(text_size::body);
    font.setBold(true);
    return font;
}

QPalette field_palette(QPalette palette, const FieldLook& look) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, look.fill);
        palette.setColor(group, QPalette::Text, look.text);
        palette.setColor(group, QPalette::PlaceholderText, look.hint);
        palette.setColor(group, QPalette::Highlight, look.text);
        palette.setColor(
            group, QPalette::HighlightedText,
            QColor(255 - look.text.red(), 255 - look.text.green(), 255 - look.text.blue()));
    }
    return palette;
}

// Captions read as static text, named by what they show.
QAccessibleInterface* caption_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String("nimbra::Caption") && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StaticText);
    }
    return nullptr;
}

void install_caption_accessible() {
    static const bool installed = [] {
        QAccessible::installFactory(caption_accessible);
        return true;
    }();
    (void)installed;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FreeContainer

FreeContainer::FreeContainer(QWidget* parent) : BoxedWidget(parent) {}

FreeContainer::Item* FreeContainer::item_of(const QWidget* widget) {
    const auto it = std::find_if(attached_.begin(), attached_.end(),
                                 [widget](const Item& item) { return item.widget == widget; });
    return it == attached_.end() ? nullptr : &*it;
}

const FreeContainer::Item* FreeContainer::item_of(const QWidget* widget) const {
    return const_cast<FreeContainer*>(this)->item_of(widget);
}

FreeContainer::Item& FreeContainer::attach(QWidget* widget, const Box& box) {
    if (Item* item = item_of(widget)) {
        item->box = box;
        return *item;
    }
    if (widget->parentWidget() != this) {
        widget->setParent(this);
    }
    return attached_.emplace_back(Item{widget, box});
}

void FreeContainer::add_widget(QWidget* widget, const Box& box) {
    if (contains(widget)) {
        return;
    }
    attach(widget, box);
    put_back(widget);
}

void FreeContainer::attach_hidden(QWidget* widget, const Box& box) {
    remove_widget(widget);
    Item& item = attach(widget, box);
    widget->hide();
    place(item);
}

void FreeContainer::put_back(QWidget* widget) {
    const Item* item = item_of(widget);
    if (item == nullptr || contains(widget)) {
        return;
    }
    shown_.push_back(widget);
    place(*item);
    widget->raise();
    widget->show();
}

void FreeContainer::remove_widget(QWidget* widget) {
    const auto it = std::find(shown_.begin(), shown_.end(), widget);
    if (it == shown_.end()) {
        return;
    }
    shown_.erase(it);
    widget->hide();
}

void FreeContainer::set_box(QWidget* widget, const Box& box) {
    if (Item* item = item_of(widget)) {
        item->box = box;
        place(*item);
    }
}

bool FreeContainer::contains(const QWidget* widget) const {
    return std::find(shown_.begin(), shown_.end(), widget) != shown_.end();
}

std::optional<Box> FreeContainer::box_of(const QWidget* widget) const {
    const Item* item = item_of(widget);
    return item == nullptr ? std::nullopt : std::optional<Box>(item->box);
}

void FreeContainer::place(const Item& item) {
    const QRect rect = box_to_rect(item.box, size());
    if (auto* boxed = qobject_cast<BoxedWidget*>(item.widget)) {
        boxed->set_box_rect(rect);
    } else {
        item.widget->setGeometry(rect);
    }
}

void FreeContainer::relayout() {
    // Widgets off the screen are placed too, so they are in place when shown again.
    for (const Item& item : attached_) {
        place(item);
    }
}

void FreeContainer::set_box_rect(const QRect& rect) {
    setGeometry(rect);
    relayout();
}

void FreeContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void FreeContainer::childEvent(QChildEvent* event) {
    // A widget deleted or moved elsewhere is no longer placed here.
    if (event->removed()) {
        const QObject* child = event->child();
        std::erase_if(attached_, [child](const Item& item) { return item.widget == child; });
        std::erase(shown_, child);
    }
    QWidget::childEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Caption

Caption::Caption(const QString& text, int pixel_size, const QColor& color, QWidget* parent)
    : BoxedWidget(parent), text_(text), color_(color) {
    install_caption_accessible();
    setFont(caption_font(pixel_size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text);
}

void Caption::set_text(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text);
    fit();
    update();
}

void Caption::set_box_rect(const QRect& rect) {
    box_rect_ = rect;
    fit();
}

void Caption::fit() {
    // Grow evenly around the box so that the whole text, slanted italics included, is painted.
    const QFontMetrics metrics(font());
    const QRect ink = metrics.boundingRect(text_);
    const int slant = metrics.horizontalAdvance(QLatin1Char(' '));
    const int extra_w = std::max(0, ink.width() + 2 * slant - box_rect_.width());
    const int extra_h = std::max(0, metrics.height() - box_rect_.height());
    setGeometry(box_rect_.adjusted(-(extra_w + 1) / 2, -(extra_h + 1) / 2, (extra_w + 1) / 2,
                                   (extra_h + 1) / 2));
}

void Caption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, text_);
}

// ---------------------------------------------------------------------------------------------
// FlatButton

FlatButton::FlatButton(const QString& text, int pixel_size, const QColor& fill,
                       const QColor& text_color, QWidget* parent)
    : QAbstractButton(parent), label_(text), fill_(fill), text_color_(text_color) {
    // The text is kept here rather than in QAbstractButton, which would make "&" a mnemonic.
    setAccessibleName(text);
    setFont(caption_font(pixel_size));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::pressed, this, [this] { emit press(this); });
    connect(this, &QAbstractButton::clicked, this, [this] { emit release(this); });
}

bool is_activation_key(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
           key == Qt::Key_Select;
}

void FlatButton::key_down() {
    if (key_held_ || isDown()) {
        return;
    }
    key_held_ = true;
    setDown(true);
    emit press(this);
}

void FlatButton::key_up() {
    if (!key_held_) {
        return;
    }
    key_held_ = false;
    setDown(false);
    const QPointer<FlatButton> alive(this);
    releasing_by_key_ = true;
    emit release(this);
    if (alive) {
        releasing_by_key_ = false;
    }
}

void FlatButton::key_abort() {
    if (!key_held_) {
        return;
    }
    key_held_ = false;
    setDown(false);
    emit cancel(this);
}

void FlatButton::keyPressEvent(QKeyEvent* event) {
    constexpr auto chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (is_activation_key(event->key())) {
        // With Ctrl, Alt or Meta the key is not meant for the button; QAbstractButton would
        // still take Space, so it does not get these.
        if (event->modifiers() & chords) {
            event->ignore();
        } else if (!event->isAutoRepeat()) {
            key_down();
        }
    } else if (event->key() == Qt::Key_Escape && key_held_) {
        key_abort();
    } else {
        QAbstractButton::keyPressEvent(event);
    }
}

void FlatButton::keyReleaseEvent(QKeyEvent* event) {
    if (is_activation_key(event->key())) {
        if (!event->isAutoRepeat()) {
            key_up();
        }
    } else {
        QAbstractButton::keyReleaseEvent(event);
    }
}

void FlatButton::focusInEvent(QFocusEvent* event) {
    // QAbstractButton would take every other option of a set out of the Tab order here; Tab is
    // to reach each option, the arrow keys move within a set as well.
    QWidget::focusInEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

void FlatButton::focusOutEvent(QFocusEvent* event) {
    key_abort();
    QAbstractButton::focusOutEvent(event);
}

void FlatButton::set_fill(const QColor& fill) {
    if (fill == fill_) {
        return;
    }
    fill_ = fill;
    update();
}

void FlatButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool was_down = isDown() && event->button() == Qt::LeftButton;
    const bool over = hitButton(event->position().toPoint());
    QAbstractButton::mouseReleaseEvent(event);
    if (was_down && !over) {
        emit cancel(this);
    }
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
    if (!label_.isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(text_color_);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, label_);
    }
}

FlatButton* make_hotspot(const QColor& transparent_fill, const QString& accessible_name,
                         QWidget* parent) {
    auto* hotspot = new FlatButton(QString(), 1, transparent_fill, Qt::transparent, parent);
    hotspot->setAccessibleName(accessible_name);
    return hotspot;
}

// ---------------------------------------------------------------------------------------------
// Text fields

namespace {

// Paragraphs at least this long keep their shaped glyphs (see FieldDocumentLayout).
constexpr int long_paragraph = 4096;
// Texts at least this long (UTF-16 units) go in with the vertical scroll bar held (see
// ScrollBarHold).
constexpr qsizetype long_text = 4096;

// Qt's plain-text layout with one change: a long paragraph keeps its shaped glyphs once it is laid
// out. Without them every repaint, cursor move and cursor blink itemizes, shapes and clears the
// buffers of the whole paragraph again, which for a million characters takes a large part of a
// second each time.
class FieldDocumentLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

protected:
    void documentChanged(int from, int removed, int added) override {
        const int end = from + added;
        for (QTextBlock block = document()->findBlock(from);
             block.isValid() && block.position() <= end; block = block.next()) {
            if (block.length() >= long_paragraph) {
                block.layout()->setCacheEnabled(true);
            }
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
};

// A long text's lines go in as paragraphs of up to this many lines, joined inside by line
// separators (see with_grouped_lines).
constexpr int lines_per_paragraph = 64;

// `text` as it goes into a field. Every paragraph of a document costs Qt a node, a format and a
// layout of its own: a million short lines as a million paragraphs take seconds to go in. So a
// long text's lines go in as paragraphs of up to lines_per_paragraph lines (or about
// long_paragraph characters), joined inside by line separators, which Qt lays out and shows
// exactly like paragraph breaks and which TextField::text() reads back as '\n'. Line ends are
// first made '\n', as Qt would make them: "\r\n" and a lone '\r' each end one line.
QString with_grouped_lines(const QString& text) {
    if (text.size() < long_text) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    int lines = 0;
    qsizetype paragraph_start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r') {
            out.append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            ++i;
        }
        if (++lines < lines_per_paragraph && out.size() - paragraph_start < long_paragraph) {
            out.append(QChar::LineSeparator);
        } else {
            out.append(u'\n');
            lines = 0;
            paragraph_start = out.size();
        }
    }
    return out;
}

// Whether `text` has a run of more than TextField::long_run units without a place where a line may
// break that overlaps or touches the units from..to. Qt wraps such a run anywhere, but only after
// measuring the whole run again for every line it fills, which grows with the square of its length.
bool has_long_run_at(const QString& text, qsizetype from, qsizetype to) {
    if (text.size() <= TextField::long_run) {
        return false;
    }
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype previous = 0;
    for (qsizetype at = breaks.toNextBoundary(); at != -1 && previous <= to;
         at = breaks.toNextBoundary()) {
        if (at - previous > TextField::long_run && at >= from) {
            return true;
        }
        previous = at;
    }
    return false;
}

bool has_long_run(const QString& text) {
    return has_long_run_at(text, 0, text.size());
}

QTextOption::WrapMode wrap_for(const QString& whole_text) {
    return has_long_run(whole_text) ? QTextOption::WrapAnywhere
                                    : QTextOption::WrapAtWordBoundaryOrAnywhere;
}

// The document's text from `from` to `to` (positions), paragraph breaks included.
QString text_between(QTextDocument* document, int from, int to) {
    QTextCursor range(document);
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return range.selectedText();
}

// How far on either side of a paste its runs are looked at. A paste changes only the runs that
// reach it, and one that reaches it from further away than this is a long run in any case.
constexpr int paste_margin = 2 * static_cast<int>(TextField::long_run);

// The text on either side of a selection that is to be replaced, up to paste_margin units each.
struct PasteSurroundings {
    QString before;
    QString after;
};

PasteSurroundings surroundings_of(QTextDocument* document, const QTextCursor& cursor) {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const int last = document->characterCount() - 1;
    return {text_between(document, std::max(0, start - paste_margin), start),
            text_between(document, end, std::min(last, end + paste_margin))};
}

// Whether the document of `cursor` would hold more than `limit` characters (code points) with
// its selection replaced by `pasted`. Code points never outnumber UTF-16 units, so they are
// counted only when the units alone are over the limit.
bool over_limit(QTextDocument* document, const QTextCursor& cursor, const QString& pasted,
                std::size_t limit) {
    const qsizetype selected = cursor.selectionEnd() - cursor.selectionStart();
    const qsizetype units = document->characterCount() - 1 - selected + pasted.size();
    if (static_cast<std::size_t>(units) <= limit) {
        return false;
    }
    const QString whole = document->toRawText();
    const QStringView view(whole);
    return code_point_count(view.first(cursor.selectionStart())) + code_point_count(pasted) +
               code_point_count(view.sliced(cursor.selectionEnd())) >
           limit;
}

// Whether a paste or drop offers plain text. A clipboard that nobody owns, or whose owner has gone
// or does not answer, offers no formats at all, and one that holds only an image or other data
// offers no text. The formats are asked for once first: every question to an owner that does not
// answer waits for it in vain, and a question for one format asks again for all of them while
// none have come.
bool offers_text(const QMimeData* source) {
    return source != nullptr && !source->formats().isEmpty() && source->hasText();
}

// Shows the vertical scroll bar of `field` while a long text goes in, and lets it hide again
// afterwards if the text fits after all. Otherwise the bar appears only after the text is laid
// out, the viewport narrows and the whole text is laid out a second time.
class ScrollBarHold {
public:
    ScrollBarHold(QPlainTextEdit* field, qsizetype incoming)
        : field_(incoming >= long_text && field->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded
                     ? field
                     : nullptr) {
        if (field_ != nullptr) {
            field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
    }
    ~ScrollBarHold() {
        if (field_ != nullptr) {
            field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
    }
    ScrollBarHold(const ScrollBarHold&) = delete;
    ScrollBarHold& operator=(const ScrollBarHold&) = delete;

private:
    QPlainTextEdit* field_;
};

} // namespace

TextField::TextField(const QString& hint, const FieldLook& look, int margin, QWidget* parent)
    : QPlainTextEdit(parent), look_(look) {
    auto* text = new QTextDocument(this);
    text->setDocumentLayout(new FieldDocumentLayout(text));
    setDocument(text);
    setFrameShape(QFrame::NoFrame);
    setFont(field_font());
    setPalette(field_palette(palette(), look));
    viewport()->setAutoFillBackground(true);
    setBackgroundVisible(false);
    document()->setDocumentMargin(margin);
    setPlaceholderText(hint);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // Back to wrapping at word boundaries once the text that needed more is gone.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (wordWrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere &&
            document()->characterCount() <= long_run) {
            setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
    });
}

// Fast path for long texts: every way a whole text comes in (set_text, paste, drop) picks the
// wrap mode for it first (wrap_for), holds the scroll bar (ScrollBarHold) and groups its lines
// into few paragraphs (with_grouped_lines), so the document is built and laid out once, in time
// linear in its length. Only a paragraph with a run that has no break at all is wrapped anywhere;
// word wrapping breaks that run at the same places, and only words elsewhere in such a paragraph
// may break inside.
void TextField::set_text(const QString& text) {
    // As setPlainText() does: the old text and its undo history go, the new text is no undo step,
    // and the cursor and view start at the top. setPlainText() itself selects the new text inside
    // its edit, which lays the whole text out once more before the edit's own layout.
    clear();
    if (const QTextOption::WrapMode wrap = wrap_for(text); wordWrapMode() != wrap) {
        setWordWrapMode(wrap);
    }
    const ScrollBarHold hold(this, text.size());
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor(document()).insertText(with_grouped_lines(text));
    document()->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::Start);
}

QString TextField::text() const {
    // The raw text keeps no-break spaces, which toPlainText() would turn into plain ones.
    QString text = document()->toRawText();
    for (QChar& c : text) {
        if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u'\n';
        }
    }
    return text;
}

bool TextField::canInsertFromMimeData(const QMimeData* source) const {
    return !isReadOnly() && offers_text(source);
}

// Pastes and drops take the plain text alone, and never hand the source to Qt's own paste, which
// fails on a source with no formats at all. Fast path for a paste into a long text: only the
// pasted text and the text within paste_margin of it are scanned (PasteSurroundings), and the
// limit is checked by arithmetic on sizes (over_limit), so a short paste costs the same in any
// field.
void TextField::insertFromMimeData(const QMimeData* source) {
    if (!canInsertFromMimeData(source)) {
        return;
    }
    const QString pasted = source->text();
    if (pasted.isEmpty()) {
        return;
    }
    QTextCursor cursor = textCursor();
    if (length_limit_ != 0 && over_limit(document(), cursor, pasted, length_limit_)) {
        emit paste_refused(this);
        return;
    }
    const PasteSurroundings around = surroundings_of(document(), cursor);
    const qsizetype paste_start = around.before.size();
    const bool long_run_joined = has_long_run_at(around.before + pasted + around.after, paste_start,
                                                 paste_start + pasted.size());
    if (long_run_joined && wordWrapMode() != QTextOption::WrapAnywhere) {
        setWordWrapMode(QTextOption::WrapAnywhere);
    }
    // Wrapping anywhere may end when the paste cuts or replaces the run that needed it; only then
    // is the whole text looked at again, once the paste is in.
    const bool long_run_cut =
        !long_run_joined && wordWrapMode() == QTextOption::WrapAnywhere &&
        has_long_run_at(around.before + cursor.selectedText() + around.after, paste_start,
                        paste_start + (cursor.selectionEnd() - cursor.selectionStart()));
    {
        const ScrollBarHold hold(this, pasted.size());
        // One edit that builds the paragraphs once; Qt's own paste builds them in a separate
        // document first and then copies them over.
        cursor.insertText(with_grouped_lines(pasted));
        setTextCursor(cursor);
    }
    if (long_run_cut && !has_long_run(text())) {
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    ensureCursorVisible();
}

LineField::LineField(const QString& hint, const FieldLook& look, int margin, QWidget* parent)
    : QLineEdit(parent), look_(look) {
    setFrame(false);
    setFont(field_font());
    QPalette pal = field_palette(palette(), look);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::transparent);
    }
    setPalette(pal);
    setTextMargins(margin, 0, margin, 0);
    setPlaceholderText(hint);
}

void LineField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.fillRect(rect(), look_.fill);
    }
    QLineEdit::paintEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Picture

Picture::Picture(const QString& path, Fit fit, double opacity, QWidget* parent)
    : QWidget(parent), path_(path), fit_(fit), opacity_(opacity) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

namespace {
QString double_size_path(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path + QStringLiteral("@2x")
                   : path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
}
} // namespace

const QPixmap& Picture::pixmap() const {
    const bool want_double = devicePixelRatioF() > 1.0;
    if (!decoded_ || want_double != decoded_double_) {
        const QString sharp = double_size_path(path_);
        if (!(want_double && QFile::exists(sharp) && pixmap_.load(sharp))) {
            pixmap_.load(path_);
        }
        decoded_ = true;
        decoded_double_ = want_double;
    }
    return pixmap_;
}

void Picture::paintEvent(QPaintEvent*) {
    const QPixmap& image = pixmap();
    if (image.isNull()) {
        return; // a missing picture leaves its box empty
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity_);
    QRect target = rect();
    if (fit_ == Fit::KeepAspect) {
        const QSize scaled = image.size().scaled(size(), Qt::KeepAspectRatio);
        target = QRect(QPoint(0, 0), scaled);
        target.moveCenter(rect().center());
    }
    painter.drawPixmap(target, image);
}

// ---------------------------------------------------------------------------------------------
// Overlay

Overlay::Overlay(QWidget* target, const QColor& color) : QWidget(target), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    setGeometry(target->rect());
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            raise(); // stay above whatever the widget adds later; the outline, filtering after the
                     // focus ring, ends on top
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Outline

Outline::Outline(QWidget* target, const QColor& color) : Overlay(target, color) {
    raise();
}

Outline* Outline::attach(QWidget* target, const QColor& color) {
    return new Outline(target, color);
}

void Outline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color());
    pen.setWidthF(line_width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double inset = line_width / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

// ---------------------------------------------------------------------------------------------
// FocusRing

namespace {
constexpr const char* ring_property = "nimbra_focus_ring";

bool keyboard_reason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}
} // namespace

FocusRing::FocusRing(QWidget* target, const QColor& color) : Overlay(target, color) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        area->viewport()->installEventFilter(this); // where the clicks on a text field land
    }
    target->setProperty(ring_property, QVariant::fromValue(static_cast<QObject*>(this)));
    hide();
}

FocusRing* FocusRing::attach(QWidget* target, const QColor& color) {
    return new FocusRing(target, color);
}

FocusRing* focus_ring_of(const QWidget* target) {
    return qobject_cast<FocusRing*>(target->property(ring_property).value<QObject*>());
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Coming back to the window or from a popup keeps whatever the focus was before.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            from_keyboard_ = keyboard_reason(reason);
        }
        setVisible(from_keyboard_);
        break;
    }
    case QEvent::FocusOut:
        hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        from_keyboard_ = false;
        hide();
        break;
    default:
        break;
    }
    return Overlay::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(color());
    pen.setWidth(line_width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double edge = inset + line_width / 2.0;
    painter.drawRect(QRectF(rect()).adjusted(edge, edge, -edge, -edge));
}

// ---------------------------------------------------------------------------------------------
// Thin scroll bars

namespace {

// A scroll bar with no arrow buttons: the groove in the field's fill, a rounded handle in its
// text colour. Everything else is left to Fusion, the program's style.
class ThinScrollBarStyle : public QProxyStyle {
public:
    static constexpr int extent = 8;
    static constexpr int slider_min = 24;

    ThinScrollBarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ScrollBarExtent:
            return extent;
        case PM_ScrollBarSliderMin:
            return slider_min;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            return QProxyStyle::subControlRect(control, option, part, widget);
        }
        const bool vertical = bar->orientation == Qt::Vertical;
        const QRect groove = bar->rect;
        const int length = vertical ? groove.height() : groove.width();
        const int range = bar->maximum - bar->minimum;
        const int handle =
            range <= 0 ? length
                       : std::clamp(static_cast<int>(static_cast<qint64>(length) * bar->pageStep /
                                                     (range + bar->pageStep)),
                                    std::min(slider_min, length), length);
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handle, bar->upsideDown);
        const auto span = [&](int from, int size) {
            return vertical ? QRect(groove.left(), groove.top() + from, groove.width(), size)
                            : QRect(groove.left() + from, groove.top(), size, groove.height());
        };
        switch (part) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + handle, length - start - handle);
        default:
            return {}; // no arrow buttons, no first/last buttons
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || bar == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        painter->save();
        painter->fillRect(bar->rect, bar->palette.color(QPalette::Base));
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) != 0 &&
                            (bar->state & (State_Sunken | State_MouseOver)) != 0;
        QColor handle = bar->palette.color(QPalette::Text);
        handle.setAlphaF(active ? 0.6f : 0.35f);
        const QRectF slider = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                                  .adjusted(2, 2, -2, -2);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(handle);
        const double radius = std::min(slider.width(), slider.height()) / 2;
        painter->drawRoundedRect(slider, radius, radius);
        painter->restore();
    }
};

// A scroll area raises its scroll bars each time it lays them out; this puts the outline and the
// focus ring back above them, the outline last, as they are above the rest of the field.
class OverlaysOnTop : public QObject {
public:
    OverlaysOnTop(QWidget* area) : QObject(area), area_(area) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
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

private:
    QWidget* area_;
};

} // namespace

void use_thin_scroll_bars(QWidget* area) {
    auto* scroll_area = qobject_cast<QAbstractScrollArea*>(area);
    if (scroll_area == nullptr) {
        return;
    }
    // Widgets do not own their style; this one lives as long as the field.
    auto* style = new ThinScrollBarStyle;
    style->setParent(area);
    auto* on_top = new OverlaysOnTop(area);
    for (QScrollBar* bar : {scroll_area->verticalScrollBar(), scroll_area->horizontalScrollBar()}) {
        bar->setStyle(style);
        bar->parentWidget()->installEventFilter(on_top); // the bar's container
    }
}

Outline* update_rect(QWidget* target) {
    return Outline::attach(target, black(1));
}
Outline* update_rect_light(QWidget* target) {
    return Outline::attach(target, white(alpha::outline));
}

} // namespace nimbra
