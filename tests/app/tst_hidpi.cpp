// The window on a screen with two device pixels per px (run with QT_SCALE_FACTOR=2).

#include "tests/app/app_test_support.h"

using namespace nimbra;
using namespace nimbra::testing;

class HiDpi : public QObject {
    Q_OBJECT

private slots:
    void init() { app = make_shown_app(); }
    void cleanup() { app.reset(); }

    void backgrounds_come_from_the_double_size_pictures() {
        QCOMPARE(app->window()->devicePixelRatioF(), 2.0);
        QCOMPARE(app->window()->size(), QSize(800, 600));
        QCOMPARE(app->main_bg_image->pixmap().size(), QSize(1600, 1200));
        QCOMPARE(app->main_bg_dark_image->pixmap().size(), QSize(1600, 1200));
        // Pictures with no double-size copy keep their one drawing.
        QCOMPARE(app->varnolite_lang_arrow_image->pixmap().size(), QSize(224, 72));
    }

    void the_frame_is_drawn_at_full_density() {
        const QImage frame = app->window()->grab().toImage();
        QCOMPARE(frame.size(), QSize(1600, 1200));
        // Where only the background shows, each device pixel is the double-size picture's own.
        const QImage sharp(resource_path(u"img/background@2x.png"));
        int same = 0;
        for (int x = 400; x < 600; ++x) {
            same += frame.pixel(x, 1100) == sharp.pixel(x, 1100) ? 1 : 0;
        }
        QCOMPARE(same, 200);
    }

private:
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(HiDpi)
#include "tst_hidpi.moc"
