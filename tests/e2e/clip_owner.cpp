// Owns the clipboard with rich text, as a word processor or a browser does after a copy: the same
// text as HTML and as plain text, each offered under Qt's usual names. With --slow it offers eight
// more types, each given only after 0.9 s, as a hostile owner may. It runs until ended.
// Usage: clip_owner [--slow] HTML_FILE TEXT_FILE

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QStringList>
#include <QThread>
#include <cstdio>

namespace {

// Eight types more, each answered slowly.
class SlowData : public QMimeData {
public:
    QStringList formats() const override {
        QStringList all = QMimeData::formats();
        for (int i = 1; i <= 8; ++i) {
            all << QString("application/x-slow-%1").arg(i);
        }
        return all;
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType meta) const override {
        if (type.startsWith("application/x-slow-")) {
            QThread::msleep(900);
            return QByteArray("slow");
        }
        return QMimeData::retrieveData(type, meta);
    }
};

QByteArray read_file(const char* name) {
    QFile file(QFile::decodeName(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clip_owner: cannot read %s\n", name);
        std::exit(1);
    }
    return file.readAll();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool slow = argc == 4 && QByteArray(argv[1]) == "--slow";
    if (argc != 3 && !slow) {
        std::fputs("usage: clip_owner [--slow] HTML_FILE TEXT_FILE\n", stderr);
        return 2;
    }
    auto* data = slow ? new SlowData : new QMimeData;
    data->setHtml(QString::fromUtf8(read_file(argv[argc - 2])));
    data->setText(QString::fromUtf8(read_file(argv[argc - 1])));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::puts("owned");
    std::fflush(stdout);
    return QApplication::exec();
}
