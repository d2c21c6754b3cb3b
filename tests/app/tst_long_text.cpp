// Long texts in both tools: every shape goes in by paste and comes out of CONVERT exactly, texts
// past the window's limit are refused with a message that names what is too long, and the text
// fields still look and wrap as before.

#include "app/panels.h"
#include "app/text_bridge.h"
#include "conversion/sorvandine_rules.h"
#include "conversion/varnolite_convertor.h"
#include "tests/app/app_test_support.h"
#include "tests/app/repeated_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTextLayout>

using namespace nimbra;
using namespace nimbra::testing;

namespace {

constexpr std::size_t million = 1'000'000;

void paste(TextField* field, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

} // namespace

class LongText : public QObject {
    Q_OBJECT

private slots:
    void init() { app = make_shown_app(); }
    void cleanup() {
        app.reset();
        sorvandine_rules::replace_custom(std::span<const sorvandine_rules::CustomRow>{});
    }

    void shapes_round_trip_through_paste_and_convert_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("spaced") << repeated("ghbdsn zr cghfdb ", million);
        QTest::newRow("one unbroken word") << repeated("g", million);
        QTest::newRow("short lines") << repeated("ghb\nzr\n\n", million);
        QTest::newRow("empty lines") << repeated("\n", million);
        QTest::newRow("no-break spaces")
            << repeated(QString::fromUtf8("ghbdsn\u00a0zr\n"), million);
        QTest::newRow("all Cyrillic") << repeated(QString::fromUtf8("привіт як справи "), million);
        QTest::newRow("emoji") << repeated(QString::fromUtf8("😀😂👍🏽"), million);
        QTest::newRow("words around an endless run")
            << QString::fromUtf8("ljhjuf ") + repeated(QString::fromUtf8("ж"), million - 14) +
                   QString::fromUtf8(" lzre.");
        QTest::newRow("at the limit") << repeated(QString::fromUtf8("ї😀 "), text_limit);
    }

    // The pasted text is in the source field exactly, and CONVERT shows the engine's result
    // exactly, in both tools.
    void shapes_round_trip_through_paste_and_convert() {
        QFETCH(QString, text);
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        TextField* result = app->varnolite_main_screen_converted_text_textinput;
        paste(source, text);
        QCOMPARE(source->text().size(), text.size());
        QVERIFY(source->text() == text);
        click(*app, app->varnolite_main_screen_convert_button);
        const QString layout = from_u32(
            varnolite_convertor::get_text(to_u32(text), varnolite_convertor::english_to_ukrainian));
        QVERIFY(result->text() == layout);

        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        TextField* explainer_source = app->sorvandine_main_screen_original_text_textinput;
        paste(explainer_source, text);
        QVERIFY(explainer_source->text() == text);
        click(*app, app->sorvandine_main_screen_convert_button);
        QVERIFY(app->sorvandine_main_screen_translated_text_textinput->text() == text);
    }

    void paste_replaces_the_selection_and_keeps_the_rest() {
        TextField* source = app->varnolite_main_screen_base_text_textinput;
        source->set_text("abc xyz");
        QTextCursor cursor = source->textCursor();
        cursor.setPosition(4);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        source->setTextCursor(cursor);
        const QString run = repeated("g", 5000);
        paste(source, run);
        QCOMPARE(source->text(), "abc " + run);
        QCOMPARE(source->textCursor().position(), 4 + run.size());
        QCOMPARE(source->wordWrapMode(), QTextOption::WrapAnywhere);
        // Undo takes the whole paste back.
        source->undo();
        QCOMPARE(source->text(), QString("abc xyz"));
    }

    // Line ends read back as Qt's own paste and setPlainText store them, short or long.
    void line_ends_read_back_as_qt_stores_them() {
        TextField* field = app->varnolite_main_screen_base_text_textinput;
        QPlainTextEdit stock;
        for (const QString& text :
             {QString("a\r\nb\rc\n\r\nd"), repeated("ghb\r\n", 10'000), repeated("zr\r", 10'000),
              repeated("\n\r\n\r", 10'000), repeated("x\n", 300) + repeated("y", 5000)}) {
            stock.clear();
            QGuiApplication::clipboard()->setText(text);
            stock.paste();
            field->clear();
            paste(field, text);
            QVERIFY(field->text() == stock.toPlainText());
            // Copying it out gives the same lines.
            field->selectAll();
            field->copy();
            QVERIFY(QGuiApplication::clipboard()->text() == stock.toPlainText());
            field->set_text(text);
            stock.setPlainText(text);
            QVERIFY(field->text() == stock.toPlainText());
        }
    }

    void paste_over_the_limit_is_refused_with_a_message_data() {
        QTest::addColumn<bool>("explainer");
        QTest::newRow("VARNOLITE") << false;
        QTest::newRow("SORVANDINE") << true;
    }

    // A paste that would leave more than the limit is not inserted, and the result field says
    // the text is too long; the limit counts characters, not UTF-16 units.
    void paste_over_the_limit_is_refused_with_a_message() {
        QFETCH(bool, explainer);
        const auto [source, result, convert] = open_panel(*app, explainer);
        source->set_text("kept");
        QTextCursor cursor = source->textCursor();
        cursor.movePosition(QTextCursor::End);
        source->setTextCursor(cursor);
        paste(source, repeated("g", text_limit - 3));
        QCOMPARE(source->text(), QString("kept"));
        QCOMPARE(result->text(), QString::fromLatin1(text_too_long_message));

        // Selected text makes room: replacing "kept" leaves exactly the limit, emoji and all.
        source->selectAll();
        const QString emoji = repeated(QString::fromUtf8("😀"), text_limit);
        paste(source, emoji);
        QVERIFY(source->text() == emoji);
    }

    void paste_takes_plain_text_from_any_clipboard_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("expected");
        // Nobody owns the clipboard, or its owner has gone or does not answer.
        QTest::newRow("no formats") << "none"
                                    << "kept";
        QTest::newRow("only an image") << "image"
                                       << "kept";
        QTest::newRow("empty text") << "empty"
                                    << "kept";
        QTest::newRow("text and html") << "html"
                                       << "plain";
    }

    // Ctrl+V and Shift+Insert over a selection in a text field paste the plain text
    // alone, and a clipboard without text leaves the field and its selection as they were.
    void paste_takes_plain_text_from_any_clipboard() {
        QFETCH(QString, clipboard);
        QFETCH(QString, expected);
        const auto put_on_clipboard = [&] {
            auto* data = new QMimeData;
            if (clipboard == "image") {
                QImage image(4, 4, QImage::Format_RGB32);
                image.fill(Qt::red);
                data->setImageData(image);
            } else if (clipboard == "empty") {
                data->setText(QString());
            } else if (clipboard == "html") {
                data->setHtml("<b>rich</b>");
                data->setText("plain");
            }
            QGuiApplication::clipboard()->setMimeData(data);
        };
        const QList<QKeyCombination> keys = {Qt::ControlModifier | Qt::Key_V,
                                             Qt::ShiftModifier | Qt::Key_Insert};
        for (TextField* field : {app->varnolite_main_screen_base_text_textinput,
                                 app->varnolite_main_screen_converted_text_textinput}) {
            for (const QKeyCombination key : keys) {
                field->set_text("kept");
                field->selectAll();
                put_on_clipboard();
                field->setFocus();
                QTest::keyClick(field, key.key(), key.keyboardModifiers());
                QCOMPARE(field->text(), expected);
                QCOMPARE(field->textCursor().hasSelection(), expected == "kept");
            }
        }
    }

    // CONVERT on a source past the limit (typed on after a paste, say) says the text is too
    // long; in the explainer, rules that make a fitting text too long say so instead.
    void convert_says_what_is_too_long() {
        const QString over = repeated("ghbdsn ", text_limit) + "x";
        app->varnolite_main_screen_base_text_textinput->set_text(over);
        click(*app, app->varnolite_main_screen_convert_button);
        QCOMPARE(app->varnolite_main_screen_converted_text_textinput->text(),
                 QString::fromLatin1(text_too_long_message));

        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        TextField* source = app->sorvandine_main_screen_original_text_textinput;
        TextField* result = app->sorvandine_main_screen_translated_text_textinput;
        source->set_text(over);
        click(*app, app->sorvandine_main_screen_convert_button);
        QCOMPARE(result->text(), QString::fromLatin1(text_too_long_message));

        // The built-in explanations make a text of smileys at the limit longer.
        source->set_text(repeated(")", text_limit));
        click(*app, app->sorvandine_main_screen_convert_button);
        QCOMPARE(result->text(), QString::fromLatin1(too_long_message));
    }

    // '' -> 16 a, a -> 16 b, ..., d -> 16 e would make 11.5 million characters of ten x.
    void five_runaway_rules_are_refused_at_once() {
        click(*app, app->varnolite_main_screen_go_to_sorvandine_button);
        click(*app, app->sorvandine_main_screen_change_settings_button);
        click(*app, app->sorvandine_settings_screen_custom_rule_button);
        const char* from[] = {"", "a", "b", "c", "d"};
        for (std::size_t row = 0; row < 5; ++row) {
            auto& fields = app->sorvandine_settings_screen_rule_rows[row];
            fields.from->setText(QString::fromLatin1(from[row]));
            fields.to->setText(QString(16, QLatin1Char(static_cast<char>('a' + row))));
        }
        click(*app, app->sorvandine_settings_screen_save_button);
        TextField* source = app->sorvandine_main_screen_original_text_textinput;
        TextField* result = app->sorvandine_main_screen_translated_text_textinput;
        source->set_text(QString(10, QLatin1Char('x')));
        click(*app, app->sorvandine_main_screen_convert_button);
        QCOMPARE(result->text(), QString::fromLatin1(too_long_message));
        // The empty text makes 16 a, 256 b, ... and 16^5 = 1,048,576 e: exactly the limit.
        source->clear();
        click(*app, app->sorvandine_main_screen_convert_button);
        QVERIFY(result->text() == QString(static_cast<qsizetype>(text_limit), QLatin1Char('e')));
    }

    // A run with no break opportunity wraps at the same places in both wrap modes, so only the
    // endless run is ever wrapped anywhere; ordinary text keeps wrapping at words.
    void wrap_mode_follows_the_text() {
        TextField* field = app->varnolite_main_screen_base_text_textinput;
        const QString run = repeated("g", 3000);
        const auto line_starts = [&](QTextOption::WrapMode mode) {
            QTextLayout layout(run, field->font());
            QTextOption option;
            option.setWrapMode(mode);
            layout.setTextOption(option);
            QList<int> starts;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(field->viewport()->width() - 30);
                starts.append(line.textStart());
            }
            layout.endLayout();
            return starts;
        };
        QCOMPARE(line_starts(QTextOption::WrapAnywhere),
                 line_starts(QTextOption::WrapAtWordBoundaryOrAnywhere));

        field->set_text("ghbdsn zr cghfdb");
        QCOMPARE(field->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        field->set_text(repeated("ghbdsn ", 100'000));
        QCOMPARE(field->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
        field->set_text(run);
        QCOMPARE(field->wordWrapMode(), QTextOption::WrapAnywhere);
        field->clear();
        QCOMPARE(field->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void paste_picks_the_wrap_of_the_text_it_makes_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("anywhere");
        const QString run = repeated("g", 1500);
        const QString half = repeated("g", 600);
        const QString words = repeated("ghbdsn zr ", 500'000);
        QTest::newRow("word into words") << words << 250'000 << 250'000 << "cdsn" << false;
        QTest::newRow("run into words") << words << 100 << 100 << run << true;
        QTest::newRow("joins two halves") << half + " " + half << 600 << 601 << "gg" << true;
        QTest::newRow("joins across a line end") << half + "\n" + half << 600 << 601 << "g" << true;
        QTest::newRow("splits the only run") << run << 700 << 701 << "x y" << false;
        QTest::newRow("replaces the only run") << "a " + run + " b" << 2 << 1502 << "c" << false;
        QTest::newRow("splits one of two runs")
            << run + "\n" + words.left(5000) + "\n" + run << 700 << 700 << " " << true;
        QTest::newRow("word far from the run")
            << run + " " + words << 400'000 << 400'000 << "cdsn" << true;
    }

    // The wrap mode after a paste is the one the whole new text asks for, though only the text
    // near the paste is looked at as long as wrapping anywhere stays needed.
    void paste_picks_the_wrap_of_the_text_it_makes() {
        QFETCH(QString, before);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, pasted);
        QFETCH(bool, anywhere);
        TextField* field = app->varnolite_main_screen_base_text_textinput;
        field->set_text(before);
        QTextCursor cursor = field->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);
        paste(field, pasted);
        QVERIFY(field->text() == before.left(from) + pasted + before.mid(to));
        QCOMPARE(field->wordWrapMode(),
                 anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    // set_text acts as setPlainText: no undo step, the cursor and the view at the top.
    void set_text_leaves_no_undo_and_starts_at_the_top() {
        TextField* field = app->varnolite_main_screen_converted_text_textinput;
        type_text(field, "abc");
        QVERIFY(field->document()->isUndoAvailable());
        for (const QString& text : {QString("xyz"), repeated("ghbdsn\n", million)}) {
            field->set_text(text);
            QCoreApplication::sendPostedEvents();
            QVERIFY(!field->document()->isUndoAvailable());
            QVERIFY(field->document()->isUndoRedoEnabled());
            QCOMPARE(field->textCursor().position(), 0);
            QCOMPARE(field->verticalScrollBar()->value(), 0);
            QVERIFY(field->text() == text);
        }
    }

    // A long text leaves the scroll bar shown and the policy as it was; one that fits after all
    // (here, thousands of combining accents on one letter) leaves it hidden.
    void scroll_bar_follows_the_text() {
        TextField* field = app->varnolite_main_screen_converted_text_textinput;
        field->set_text(repeated("ghbdsn zr ", 20'000));
        QCoreApplication::sendPostedEvents();
        QVERIFY(field->verticalScrollBar()->isVisible());
        QCOMPARE(field->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        field->set_text("a" + QString(8000, QChar(0x0301)));
        QCoreApplication::sendPostedEvents();
        QVERIFY(!field->verticalScrollBar()->isVisible());
        QCOMPARE(field->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    }

    // The field's text area draws exactly as a stock QPlainTextEdit's set up the same way, at
    // rest and with text.
    void field_looks_like_a_stock_plain_text_edit() {
        TextField* field = app->varnolite_main_screen_base_text_textinput;
        QPlainTextEdit stock(field->parentWidget());
        stock.setFrameShape(QFrame::NoFrame);
        stock.setFont(field->font());
        stock.setPalette(field->palette());
        stock.viewport()->setAutoFillBackground(true);
        stock.setBackgroundVisible(false);
        stock.document()->setDocumentMargin(field->document()->documentMargin());
        stock.setPlaceholderText(field->hint());
        stock.setGeometry(field->geometry());
        stock.lower();
        stock.show();
        const QString mixed =
            QString::fromUtf8("ghbdsn, zr cghfdb? ljhjuf)))\nпривіт 😀 дуже-дужедовгеслово "
                              "https://example.com/a/long/path/without/any/spaces/index.html?q=1");
        for (const QString& text : {QString(), mixed}) {
            field->set_text(text);
            stock.setPlainText(text);
            field->clearFocus();
            QCoreApplication::sendPostedEvents();
            QVERIFY(!field->verticalScrollBar()->isVisible());
            QCOMPARE(field->viewport()->grab().toImage(), stock.viewport()->grab().toImage());
        }
        // A long text of short lines, grouped into few paragraphs, shows the same lines; the
        // scroll bars are kept out so that only the text is compared.
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stock.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const QString lines = repeated(mixed + "\n\n" + mixed.left(20) + "\n", 20'000);
        field->set_text(lines);
        stock.setPlainText(lines);
        QVERIFY(field->document()->blockCount() < stock.document()->blockCount() / 10);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(field->viewport()->grab().toImage(), stock.viewport()->grab().toImage());
    }

private:
    std::unique_ptr<NIMBRAApp> app;
};

QTEST_MAIN(LongText)
#include "tst_long_text.moc"
