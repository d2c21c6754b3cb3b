// A text field in a window of its own, for nimbra-fix to work on from outside: every change of
// its text is written whole to the file named on the command line, and stamped on standard
// output ("changed" and the wall-clock time in nanoseconds) so a test can time it.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: fix_field TEXT_FILE\n", stderr);
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);

    QPlainTextEdit field;
    field.setObjectName("field");
    field.setWindowTitle("nimbra-fix test field");
    field.resize(600, 300);
    QObject::connect(&field, &QPlainTextEdit::textChanged, &field, [&field, &path] {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(field.toPlainText().toUtf8());
            file.commit();
        }
        std::printf("changed %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
    });
    field.show();
    field.activateWindow();
    field.setFocus();
    return QApplication::exec();
}
