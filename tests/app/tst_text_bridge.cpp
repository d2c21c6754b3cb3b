// Field texts on their way to the engines and back.

#include "app/text_bridge.h"

#include <QTest>

using namespace nimbra;

class TextBridge : public QObject {
    Q_OBJECT

private slots:
    void round_trip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("characters");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("latin and cyrillic") << QString::fromUtf8("ghbdsn привіт\n№1") << 16;
        QTest::newRow("emoji is one character") << QString::fromUtf8("a😊)") << 3;
        QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + "x" << 2;
        QTest::newRow("lone low surrogate at the end") << "x" + QString(QChar(0xDE0A)) << 2;
        QTest::newRow("low before high is two") << QString(QChar(0xDE0A)) + QChar(0xD83D) << 2;
    }

    void round_trip() {
        QFETCH(QString, text);
        QFETCH(int, characters);
        const std::u32string wide = to_u32(text);
        QCOMPARE(static_cast<int>(wide.size()), characters);
        QCOMPARE(code_point_count(text), static_cast<std::size_t>(characters));
        QCOMPARE(from_u32(wide), text);
        if (!text.contains(QChar(0xD83D)) && !text.contains(QChar(0xDE0A))) {
            QVERIFY(wide == text.toStdU32String());
        }
    }

    void emoji_becomes_its_code_point() {
        QVERIFY(to_u32(QString::fromUtf8("😊")) == std::u32string(1, U'\U0001F60A'));
        QCOMPARE(from_u32(U"\U0001F60A)"), QString::fromUtf8("😊)"));
    }
};

QTEST_GUILESS_MAIN(TextBridge)
#include "tst_text_bridge.moc"
