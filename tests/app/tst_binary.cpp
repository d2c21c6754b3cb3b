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
};

QTEST_GUILESS_MAIN(Binary)
#include "tst_binary.moc"
