// The program as a process: what it prints, and where it finds its pictures.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class Binary : public QObject {
    Q_OBJECT

private slots:
    void prints_its_width_first() {
        QTemporaryDir elsewhere; // pictures are embedded, so any directory will do
        QProcess nimbra;
        nimbra.setWorkingDirectory(elsewhere.path());
        nimbra.start(QStringLiteral(NIMBRA_BINARY), {});
        QVERIFY(nimbra.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(nimbra.canReadLine(), 20000);
        QCOMPARE(nimbra.readLine(), QByteArray("800\n"));
        nimbra.terminate();
        QVERIFY(nimbra.waitForFinished(10000));
    }

    void says_plainly_when_there_is_no_display() {
        QProcess nimbra;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
        nimbra.setProcessEnvironment(env);
        nimbra.start(QStringLiteral(NIMBRA_BINARY), {});
        QVERIFY(nimbra.waitForFinished(10000));
        QCOMPARE(nimbra.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nimbra.exitCode(), 1);
        const QByteArray error = nimbra.readAllStandardError();
        QCOMPARE(error.count('\n'), 1);
        QVERIFY(error.contains("no display"));
        QVERIFY(nimbra.readAllStandardOutput().isEmpty());
    }

    // --help and --version print and end at once, with or without a display: started on one
    // (offscreen) the window would stay open, and started without one it would fail.
    void prints_help_and_version_without_a_window_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("output");
        const QByteArray usage("Usage: nimbra [Qt options]\n");
        const QByteArray version("nimbra " NIMBRA_VERSION "\n");
        QTest::newRow("--help, no display") << QStringList{"--help"} << QString() << usage;
        QTest::newRow("-h, offscreen") << QStringList{"-h"} << QStringLiteral("offscreen") << usage;
        QTest::newRow("--version, no display") << QStringList{"--version"} << QString() << version;
        QTest::newRow("--version after a Qt option, offscreen")
            << QStringList{"-platform", "offscreen", "--version"} << QStringLiteral("offscreen")
            << version;
    }

    void prints_help_and_version_without_a_window() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(QByteArray, output);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            env.remove(QString::fromLatin1(name));
        }
        if (!platform.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        }
        QProcess nimbra;
        nimbra.setProcessEnvironment(env);
        nimbra.start(QStringLiteral(NIMBRA_BINARY), arguments);
        QVERIFY(nimbra.waitForFinished(20000));
        QCOMPARE(nimbra.exitStatus(), QProcess::NormalExit);
        QCOMPARE(nimbra.exitCode(), 0);
        QCOMPARE(nimbra.readAllStandardError(), QByteArray());
        const QByteArray printed = nimbra.readAllStandardOutput();
        QVERIFY2(printed.startsWith(output), printed.constData());
        if (output.startsWith("Usage")) {
            QVERIFY(printed.contains("--version"));
        } else {
            QCOMPARE(printed, output);
        }
    }

    void names_the_display_it_could_not_open_data() {
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("stale X display")
            << QStringList{"DISPLAY=:250"}
            << QByteArray("nimbra: cannot open the X display \":250\"\n");
        QTest::newRow("missing Wayland display")
            << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=/nonexistent/socket"}
            << QByteArray("nimbra: cannot open the Wayland display \"/nonexistent/socket\"\n");
        QTest::newRow("neither of two platforms")
            << QStringList{"QT_QPA_PLATFORM=wayland;xcb", "WAYLAND_DISPLAY=/nonexistent/socket",
                           "DISPLAY=:250"}
            << QByteArray("nimbra: cannot open the Wayland display \"/nonexistent/socket\" or "
                          "the X display \":250\"\n");
    }

    void names_the_display_it_could_not_open() {
        QFETCH(QStringList, set);
        QFETCH(QByteArray, line);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"}) {
            env.remove(QString::fromLatin1(name));
        }
        for (const QString& assignment : set) {
            env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
        }
        QProcess nimbra;
        nimbra.setProcessEnvironment(env);
        nimbra.start(QStringLiteral(NIMBRA_BINARY), {});
        QVERIFY(nimbra.waitForFinished(10000));
        QCOMPARE(nimbra.exitStatus(), QProcess::NormalExit); // not an abort
        QCOMPARE(nimbra.exitCode(), 1);
        QCOMPARE(nimbra.readAllStandardError(), line);
        QVERIFY(nimbra.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(Binary)
#include "tst_binary.moc"
