// The indicator's line to a real control server: it follows each change the server pushes, sees
// the daemon go and come back without polling, and its menu acts on the daemon.

#include "control/control_server.h"
#include "indicator/daemon_link.h"
#include "indicator/indicator.h"
#include "indicator/status_look.h"
#include "tests/auto/serving_thread.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

using namespace nimbra;
using autotype::Status;

namespace {

// A daemon whose state the serving thread changes, and which the test reads.
class FakeDaemon : public autotype::Controlled {
public:
    void pause() override { paused_ = true; }
    void resume() override { paused_ = false; }
    bool paused() const override { return paused_; }
    bool undo_last() override { return undone_.exchange(true) == false; }
    Status status() const override {
        Status status = Controlled::status();
        status.layout = "ua";
        status.before = "ghbdsn";
        status.after = "привіт";
        return status;
    }
    bool undone() const { return undone_; }

private:
    std::atomic<bool> paused_ = false;
    std::atomic<bool> undone_ = false;
};

QAction* action(QMenu& menu, const QString& text) {
    for (QAction* each : menu.actions()) {
        if (each->text() == text) {
            return each;
        }
    }
    return nullptr;
}

} // namespace

class DaemonLinkTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString socket() const { return folder_.filePath("nimbra/auto.socket"); }

private slots:
    void init() { QDir(folder_.path()).removeRecursively(), QDir().mkpath(folder_.path()); }

    void followsTheDaemonAsItComesAndGoes() {
        indicator::DaemonLink link(socket());
        QVERIFY(!link.status());
        QDir().mkpath(folder_.filePath("nimbra")); // the daemon makes its folder, then the socket
        FakeDaemon daemon;
        auto server = std::make_unique<autotype::ControlServer>(socket().toStdString(), daemon);
        auto serving = std::make_unique<autotype::test_support::ServingThread>(*server);
        QTRY_VERIFY(link.status().has_value());
        QCOMPARE(*link.status(), (Status{Status::State::running, "ua", "ghbdsn", "привіт"}));

        QSignalSpy changes(&link, &indicator::DaemonLink::changed);
        QCOMPARE(link.ask("pause"), std::optional<std::string>("paused"));
        QTRY_COMPARE(link.status()->state, Status::State::paused);
        QCOMPARE(changes.count(), 1);

        serving.reset();
        server.reset();
        QTRY_VERIFY(!link.status()); // gone
        server = std::make_unique<autotype::ControlServer>(socket().toStdString(), daemon);
        serving = std::make_unique<autotype::test_support::ServingThread>(*server);
        QTRY_VERIFY(link.status().has_value()); // back, seen by its socket's appearing
        QCOMPARE(link.status()->state, Status::State::paused);
    }

    void theMenuActsOnTheDaemonAndTheLookFollows() {
        QDir().mkpath(folder_.filePath("nimbra"));
        FakeDaemon daemon;
        autotype::ControlServer server(socket().toStdString(), daemon);
        const autotype::test_support::ServingThread serving(server);
        indicator::Indicator indicator(socket(), QStringLiteral("true"));
        QTRY_VERIFY(indicator.link().status().has_value());
        QAction* pause = action(indicator.menu(), "Pause");
        QVERIFY(pause && pause->isEnabled());
        QVERIFY(indicator.tray().toolTip().contains("repairing as you type"));
        QVERIFY(indicator.tray().toolTip().contains("ghbdsn → привіт"));
        QVERIFY(indicator.tray().toolTip().contains("Next word on: ua"));

        pause->trigger();
        QTRY_COMPARE(pause->text(), QStringLiteral("Resume"));
        QVERIFY(daemon.paused());
        QVERIFY(indicator.tray().toolTip().contains("paused"));
        pause->trigger();
        QTRY_COMPARE(pause->text(), QStringLiteral("Pause"));
        QVERIFY(!daemon.paused());

        action(indicator.menu(), "Undo the last repair")->trigger();
        QVERIFY(daemon.undone());
        QVERIFY(action(indicator.menu(), "Settings…") && action(indicator.menu(), "Quit"));
    }

    void theLookTellsEachState() {
        QVERIFY(indicator::status_tooltip(std::nullopt).contains("not running"));
        const Status hidden{Status::State::not_reading, "us", "", ""};
        QVERIFY(indicator::status_tooltip(hidden).contains("not reading here"));
        QVERIFY(!indicator::status_tooltip(hidden).contains("Last repair"));
        QCOMPARE(indicator::layout_badge("ua(legacy)"), QStringLiteral("UA"));
        QCOMPARE(indicator::layout_badge(""), QStringLiteral("?"));
        // Each state its own picture.
        const QImage running = indicator::status_icon(Status{Status::State::running, "us", "", ""})
                                   .pixmap(22)
                                   .toImage();
        const QImage paused = indicator::status_icon(Status{Status::State::paused, "us", "", ""})
                                  .pixmap(22)
                                  .toImage();
        const QImage ukrainian =
            indicator::status_icon(Status{Status::State::running, "ua", "", ""})
                .pixmap(22)
                .toImage();
        QVERIFY(running != paused);
        QVERIFY(running != ukrainian);
    }
};

QTEST_MAIN(DaemonLinkTest)
#include "tst_daemon_link.moc"
