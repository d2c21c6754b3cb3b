#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace nimbra {

// The PNG file at `path` decoded, or a null pixmap when it cannot be read. Qt's built-in PNG
// reader is asked for by name: reading by the file alone first loads every image-format plug-in
// installed (GIF, ICO, JPEG and their libraries), which costs the start more than the decoding.
QPixmap read_png(const QString& path);

// The picture of the PNG file at `path`, for a screen of one device pixel per px: when it is an
// embedded picture (":/...") and the same picture is embedded beside it as Netpbm pixels
// ("name.ppm" for an opaque one, "name.pam" for one with transparency, uncompressed, made at build
// time), a pixmap of those bytes, with no decoding (and for a PPM no copy); else read_png(path).
QPixmap read_picture(const QString& path);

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
