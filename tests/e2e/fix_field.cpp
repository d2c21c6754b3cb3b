// A text field in a window of its own, for nimbra-fix to work on from outside: every change of
// its text is written whole to the file named on the command line, and stamped on standard
// output ("changed" and the wall-clock time in nanoseconds) so a test can time it. A second
// file, when named, is the text the field starts with, the cursor at its end.

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fputs("usage: fix_field TEXT_FILE [START_TEXT_FILE]\n", stderr);
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);
    QString start_text;
    if (argc == 3) {
        QFile start(QFile::decodeName(argv[2]));
        if (!start.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fix_field: cannot read %s\n", argv[2]);
            return 1;
        }
        start_text = QString::fromUtf8(start.readAll());
    }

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
    field.setPlainText(start_text);
    field.moveCursor(QTextCursor::End);
    field.show();
    field.activateWindow();
    field.setFocus();
    return QApplication::exec();
}
