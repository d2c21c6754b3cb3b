#pragma once
// The last days' counts as small bars, three a day (repaired, undone, learned): counts only,
// never a word. Its accessible description reads the same figures out as text.

#include "typing/day_counts.h"

#include <QWidget>
#include <vector>

namespace nimbra::indicator {

class CountsChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int days_shown = 14;

    explicit CountsChart(QWidget* parent = nullptr);

    // The days to draw, oldest first, ending at `today` (days without a count drawn empty).
    void set_counts(const std::vector<typing::DayCount>& counts, const std::string& today);
    const std::vector<typing::DayCount>& shown() const { return shown_; }
    // "Last 14 days: 12 repaired, 1 undone, 1 learned."
    QString summary() const;

    QSize sizeHint() const override { return {480, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<typing::DayCount> shown_;
};

} // namespace nimbra::indicator
