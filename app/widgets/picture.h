#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace nimbra {

// An image drawn into its box, stretched or with its aspect ratio kept, at an opacity; takes no
// pointer input so clicks reach whatever lies beneath.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Stretch, KeepAspect };
    Picture(const QString& path, Fit fit, double opacity, QWidget* parent = nullptr);

    QString path() const { return path_; }
    Fit fit() const { return fit_; }
    double opacity() const { return opacity_; }
    // Decodes the picture on first use, so pictures off screen cost nothing at start. On a screen
    // with more than one device pixel per px the double-size drawing ("name@2x.png") is used
    // where there is one.
    const QPixmap& pixmap() const;
    bool loaded() const { return !pixmap().isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    mutable QPixmap pixmap_;
    mutable bool decoded_ = false;
    mutable bool decoded_double_ = false;
    Fit fit_;
    double opacity_;
};

} // namespace nimbra
