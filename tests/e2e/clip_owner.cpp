// Owns the clipboard with rich text, as a word processor or a browser does after a copy: the same
// text as HTML and as plain text, each offered under Qt's usual names. It runs until ended.
// Usage: clip_owner HTML_FILE TEXT_FILE

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <cstdio>

namespace {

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
    if (argc != 3) {
        std::fputs("usage: clip_owner HTML_FILE TEXT_FILE\n", stderr);
        return 2;
    }
    auto* data = new QMimeData;
    data->setHtml(QString::fromUtf8(read_file(argv[1])));
    data->setText(QString::fromUtf8(read_file(argv[2])));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::puts("owned");
    std::fflush(stdout);
    return QApplication::exec();
}
