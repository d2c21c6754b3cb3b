#include "widgets.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <algorithm>

namespace nimbra {

namespace {

constexpr const char* box_property = "nimbra_box";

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
    font.setPixelSize(20);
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

} // namespace

// ---------------------------------------------------------------------------------------------
// FreeContainer

FreeContainer::FreeContainer(QWidget* parent) : QWidget(parent) {}

void FreeContainer::add_widget(QWidget* widget, const Box& box) {
    if (contains(widget)) {
        return;
    }
    widget->setProperty(box_property, QRectF(box.x, box.y, box.w, box.h));
    add_widget(widget);
}

void FreeContainer::add_widget(QWidget* widget) {
    if (contains(widget)) {
        return;
    }
    if (widget->parentWidget() != this) {
        widget->setParent(this);
    }
    items_.push_back(widget);
    place(widget);
    widget->raise();
    widget->show();
}

void FreeContainer::remove_widget(QWidget* widget) {
    const auto it = std::find(items_.begin(), items_.end(), widget);
    if (it == items_.end()) {
        return;
    }
    items_.erase(it);
    widget->hide();
}

void FreeContainer::set_box(QWidget* widget, const Box& box) {
    widget->setProperty(box_property, QRectF(box.x, box.y, box.w, box.h));
    place(widget);
}

bool FreeContainer::contains(const QWidget* widget) const {
    return std::find(items_.begin(), items_.end(), widget) != items_.end();
}

Box FreeContainer::box_of(const QWidget* widget) {
    const QRectF box = widget->property(box_property).toRectF();
    return Box{box.x(), box.y(), box.width(), box.height()};
}

void FreeContainer::place(QWidget* widget) {
    const QRect rect = box_to_rect(box_of(widget), size());
    if (auto* caption = qobject_cast<Caption*>(widget)) {
        caption->set_box_rect(rect);
    } else {
        widget->setGeometry(rect);
    }
    // A hidden container gets its resize event only when shown; place its items now.
    if (auto* container = qobject_cast<FreeContainer*>(widget)) {
        container->relayout();
    }
}

void FreeContainer::relayout() {
    // Children off the screen keep their boxes too, so they are in place when added again.
    for (QWidget* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->property(box_property).isValid()) {
            place(widget);
        }
    }
}

void FreeContainer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// ---------------------------------------------------------------------------------------------
// Caption

Caption::Caption(const QString& text, int pixel_size, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(caption_font(pixel_size));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Caption::set_text(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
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
    : QAbstractButton(parent), fill_(fill), text_color_(text_color) {
    setText(text);
    setFont(caption_font(pixel_size));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::pressed, this, [this] { emit press(this); });
    connect(this, &QAbstractButton::clicked, this, [this] { emit release(this); });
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
    if (!text().isEmpty()) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(text_color_);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, text());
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

TextField::TextField(const QString& hint, const FieldLook& look, int margin, QWidget* parent)
    : QPlainTextEdit(parent), look_(look) {
    setFrameShape(QFrame::NoFrame);
    setFont(field_font());
    setPalette(field_palette(palette(), look));
    viewport()->setAutoFillBackground(true);
    setBackgroundVisible(false);
    document()->setDocumentMargin(margin);
    setPlaceholderText(hint);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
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

const QPixmap& Picture::pixmap() const {
    if (!decoded_) {
        pixmap_.load(path_);
        decoded_ = true;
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
// Outline

Outline::Outline(QWidget* target, const QColor& color) : QWidget(target), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    setGeometry(target->rect());
    raise();
}

Outline* Outline::attach(QWidget* target, const QColor& color) {
    return new Outline(target, color);
}

bool Outline::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            raise(); // stay above whatever the widget adds later
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Outline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_);
    pen.setWidthF(line_width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double inset = line_width / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
}

Outline* update_rect(QWidget* target) {
    return Outline::attach(target, black(1));
}
Outline* update_rect_light(QWidget* target) {
    return Outline::attach(target, white(alpha::outline));
}

} // namespace nimbra
