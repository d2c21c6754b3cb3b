// The start-up check of the display: which displays it names, and when it says that Qt's Wayland
// plug-in is what is missing.

#include "app/display_probe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace nimbra;

namespace {

// A Wayland compositor's socket, as far as the probe can tell: it accepts connections.
class ListeningSocket {
public:
    explicit ListeningSocket(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        ::unlink(name.constData()); // left by an earlier socket of the same name
        qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
        ok_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
              ::listen(fd_, 4) == 0;
    }
    ~ListeningSocket() { ::close(fd_); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Sets the variables the probe reads for one case and clears the others.
void use_environment(const QStringList& assignments) {
    for (const char* name :
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
          "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "XDG_RUNTIME_DIR"}) {
        qunsetenv(name);
    }
    for (const QString& assignment : assignments) {
        qputenv(assignment.section('=', 0, 0).toLatin1(), assignment.section('=', 1).toLocal8Bit());
    }
}

constexpr const char* plugin_missing =
    "Qt's Wayland platform plug-in is not installed (Debian package qt6-wayland)";

} // namespace

class DisplayProbeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        QVERIFY(with_plugin.isValid());
        QVERIFY(without_plugin.isValid());
        QFile plugin(with_plugin.filePath("libqwayland-generic.so"));
        QVERIFY(plugin.open(QIODevice::WriteOnly));
    }

    void names_what_is_missing_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<QString>("line");
        const QString compositor = QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path();
        const QString x_unset = QStringLiteral("cannot open an X display (DISPLAY is not set)");
        // A Wayland desktop that Qt is not told to use (GNOME's, or a session type left unset):
        // Qt tries X only, and the plug-in is what would let it run natively.
        QTest::newRow("no X, Wayland display, no plug-in")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", compositor} << false
            << x_unset + ", and " + plugin_missing;
        QTest::newRow("no X on GNOME's Wayland, no plug-in")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", compositor, "XDG_SESSION_TYPE=wayland",
                           "XDG_CURRENT_DESKTOP=GNOME"}
            << false << x_unset + ", and " + plugin_missing;
        QTest::newRow("no X, Wayland session, no plug-in")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", compositor, "XDG_SESSION_TYPE=wayland"}
            << false
            << "cannot open the Wayland display \"wayland-0\" or an X display (DISPLAY is not "
               "set), and " +
                   QString(plugin_missing);
        QTest::newRow("no X, Wayland display, plug-in there")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:250", compositor} << true
            << QString("cannot open the X display \":250\"");
        // An X desktop whose display is gone: the Wayland plug-in would not help.
        QTest::newRow("stale X display, no plug-in")
            << QStringList{"DISPLAY=:250"} << false
            << QString("cannot open the X display \":250\"");
        QTest::newRow("Wayland asked for, no compositor, plug-in there")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/nonexistent/socket"} << true
            << QString("cannot open the Wayland display \"/nonexistent/socket\"");
    }

    void names_what_is_missing() {
        QFETCH(QStringList, environment);
        QFETCH(bool, plugin);
        QFETCH(QString, line);
        ListeningSocket compositor(runtime.filePath("wayland-0"));
        QVERIFY(compositor.ok());
        use_environment(environment);
        const std::string dir = (plugin ? with_plugin : without_plugin).path().toStdString();
        const DisplayProbe probe = probe_display({dir});
        QVERIFY(!probe.usable);
        QCOMPARE(QString::fromStdString(problem_of(probe)), line);
    }

    // A compositor with the plug-in there is used; without the plug-in it is not.
    void uses_wayland_only_with_the_plugin() {
        ListeningSocket compositor(runtime.filePath("wayland-1"));
        QVERIFY(compositor.ok());
        use_environment({"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-1",
                         "XDG_RUNTIME_DIR=" + runtime.path()});
        QVERIFY(
            probe_display({without_plugin.path().toStdString(), with_plugin.path().toStdString()})
                .usable);
        QVERIFY(!probe_display({without_plugin.path().toStdString()}).usable);
    }

    // Where Qt looks for its platform plug-ins, the probe looks too.
    void looks_where_qt_looks() {
        qputenv("QT_QPA_PLATFORM_PLUGIN_PATH", "/own/platforms");
        qputenv("QT_PLUGIN_PATH", "/first:/second");
        const std::vector<std::string> dirs = platform_plugin_dirs();
        qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");
        qunsetenv("QT_PLUGIN_PATH");
        QCOMPARE(dirs.size(), std::size_t{4});
        QCOMPARE(dirs[0], std::string("/own/platforms"));
        QCOMPARE(dirs[1], std::string("/first/platforms"));
        QCOMPARE(dirs[2], std::string("/second/platforms"));
        QVERIFY(QString::fromStdString(dirs[3]).endsWith("/platforms"));
    }

private:
    QTemporaryDir runtime;
    QTemporaryDir with_plugin;
    QTemporaryDir without_plugin;
};

QTEST_GUILESS_MAIN(DisplayProbeTest)
#include "tst_display_probe.moc"
