#include "indicator/counts_chart.h"

#include <QDate>
#include <QPainter>
#include <algorithm>

namespace nimbra::indicator {

namespace {

const QColor repaired_colour(0x1f, 0x7a, 0x3d);
const QColor undone_colour(0xb3, 0x5c, 0x00);
const QColor learned_colour(0x2a, 0x5d, 0xb0);

} // namespace

CountsChart::CountsChart(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 140);
    setAccessibleName(QStringLiteral("Words each day"));
    // Focus lands on it when its tab is shown, so that a screen reader reads its counts.
    setFocusPolicy(Qt::StrongFocus);
}

void CountsChart::set_counts(const std::vector<typing::DayCount>& counts,
                             const std::string& today) {
    shown_.clear();
    const QDate last = QDate::fromString(QString::fromStdString(today), Qt::ISODate);
    for (int back = days_shown - 1; back >= 0; --back) {
        const std::string day = last.addDays(-back).toString(Qt::ISODate).toStdString();
        const auto found = std::find_if(counts.begin(), counts.end(),
                                        [&day](const typing::DayCount& c) { return c.day == day; });
        shown_.push_back(found != counts.end() ? *found : typing::DayCount{day});
    }
    setAccessibleDescription(summary());
    update();
}

QString CountsChart::summary() const {
    unsigned repaired = 0, undone = 0, learned = 0;
    for (const typing::DayCount& day : shown_) {
        repaired += day.repaired;
        undone += day.undone;
        learned += day.learned;
    }
    return QStringLiteral("Last %1 days: %2 repaired, %3 undone, %4 learned.")
        .arg(days_shown)
        .arg(repaired)
        .arg(undone)
        .arg(learned);
}

void CountsChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    const int label_height = metrics.height() + 4;
    const QRect area = rect().adjusted(4, 4, -4, -label_height);
    unsigned highest = 1;
    for (const typing::DayCount& day : shown_) {
        highest = std::max({highest, day.repaired, day.undone, day.learned});
    }
    const int columns = std::max<int>(1, static_cast<int>(shown_.size()));
    const qreal slot = area.width() / static_cast<qreal>(columns);
    const qreal bar = slot / 4;
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
        const typing::DayCount& day = shown_[static_cast<std::size_t>(i)];
        const qreal left = area.left() + i * slot + bar / 2;
        const unsigned values[] = {day.repaired, day.undone, day.learned};
        const QColor colours[] = {repaired_colour, undone_colour, learned_colour};
        for (int k = 0; k < 3; ++k) {
            const qreal height = area.height() * values[k] / static_cast<qreal>(highest);
            painter.fillRect(QRectF(left + k * bar, area.bottom() - height, bar - 1, height),
                             colours[k]);
        }
        if (i % 2 == static_cast<int>(shown_.size() - 1) % 2) { // every other day, the last one in
            painter.setPen(palette().color(QPalette::WindowText));
            const QString label = QString::fromStdString(day.day).mid(8); // the day of the month
            painter.drawText(QRectF(area.left() + i * slot, area.bottom() + 2, slot, label_height),
                             Qt::AlignHCenter | Qt::AlignTop, label);
        }
    }
}

} // namespace nimbra::indicator
