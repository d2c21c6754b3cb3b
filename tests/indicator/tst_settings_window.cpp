// The settings window against real files in a private XDG folder: it shows what they hold, each
// change lands in its file at once with the user's own lines kept, and the daemon is told.

#include "indicator/counts_chart.h"
#include "indicator/settings_window.h"
#include "typing/exceptions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

using nimbra::indicator::SettingsWindow;

class SettingsWindowTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    std::vector<std::string> told_;

    QString config(const QString& name) const { return home_.filePath("config/nimbra/" + name); }
    QString data(const QString& name) const { return home_.filePath("data/nimbra/" + name); }
    static void write(const QString& path, const QByteArray& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    std::unique_ptr<SettingsWindow> window() {
        return std::make_unique<SettingsWindow>(
            [this](std::string_view command) {
                told_.emplace_back(command);
                return std::optional<std::string>("reloaded");
            },
            NIMBRA_AUTO_BINARY);
    }
    static QListWidgetItem* item(QListWidget* list, const QString& text) {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    static QListWidgetItem* layout(QListWidget* list, const QString& name) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == name) {
                return list->item(i);
            }
        }
        return nullptr;
    }

private slots:
    void init() {
        QVERIFY(home_.isValid());
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
        qputenv("XDG_CONFIG_HOME", home_.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home_.filePath("data").toUtf8());
        told_.clear();
    }

    void showsWhatTheFilesHold() {
        write(config("auto.conf"), "# mine\nrepair-key=Ctrl+Alt+F12\npause-key=none\n"
                                   "layouts=us,ua\nnotifications=off\n");
        write(config("auto-exclude"), "# work\nKeePassXC\n!xterm\n");
        write(data("exceptions"), "lfq\nghbdsn\n");
        write(home_.filePath("config/autostart/nimbra-auto.desktop"),
              "[Desktop Entry]\nHidden=false\n");
        const auto w = window();
        QCOMPARE(w->layouts()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("us"));
        QCOMPARE(w->layouts()->item(1)->data(Qt::UserRole).toString(), QStringLiteral("ua"));
        QCOMPARE(w->layouts()->item(1)->checkState(), Qt::Checked);
        QCOMPARE(w->layouts()->item(2)->checkState(), Qt::Unchecked);
        // A screen reader hears the state in the name: Qt tells it nothing of the check box.
        QVERIFY(
            w->layouts()->item(1)->data(Qt::AccessibleTextRole).toString().endsWith(", chosen"));
        QVERIFY(
            w->layouts()->item(2)->data(Qt::AccessibleTextRole).toString().endsWith("not chosen"));
        QVERIFY(w->layouts()->count() > 100); // xkeyboard-config's, through libxkbregistry
        QCOMPARE(w->repair_key()->keySequence(), QKeySequence("Ctrl+Alt+F12"));
        QVERIFY(w->pause_key()->keySequence().isEmpty());
        QVERIFY(!w->notifications()->isChecked());
        QVERIFY(w->autostart()->isChecked());
        QCOMPARE(w->excluded()->count(), 1);
        QCOMPARE(w->excluded()->item(0)->text(), QStringLiteral("KeePassXC"));
        QCOMPARE(w->learned()->count(), 2);
        QCOMPARE(w->learned()->item(0)->text(), QStringLiteral("ghbdsn")); // sorted
        QVERIFY2(told_.empty(), "reading changes nothing");
        QVERIFY(read(config("auto.conf")).startsWith("# mine\n"));
    }

    void layoutsAreTwoOrThreeAndKeptWithTheUsersLines() {
        write(config("auto.conf"), "# mine\nlayouts=us,ua\n");
        const auto w = window();
        layout(w->layouts(), "ru")->setCheckState(Qt::Checked);
        QCOMPARE(read(config("auto.conf")), QByteArray("# mine\nlayouts=us,ua,ru\n"));
        QVERIFY(layout(w->layouts(), "ru")
                    ->data(Qt::AccessibleTextRole)
                    .toString()
                    .endsWith(", chosen"));
        QCOMPARE(told_, std::vector<std::string>{"reload"});
        layout(w->layouts(), "by")->setCheckState(Qt::Checked);
        QCOMPARE(read(config("auto.conf")), QByteArray("# mine\nlayouts=us,ua,ru\n"));
        QVERIFY(w->said().contains("three"));
        QCOMPARE(layout(w->layouts(), "by")->checkState(), Qt::Unchecked);
        layout(w->layouts(), "ua")->setCheckState(Qt::Unchecked);
        layout(w->layouts(), "us")->setCheckState(Qt::Unchecked);
        // One layout alone repairs nothing: the keyboard's own are used.
        QCOMPARE(read(config("auto.conf")), QByteArray("# mine\nlayouts=\n"));
    }

    void keysAreWrittenAsTheDaemonReadsThem() {
        write(config("auto.conf"), "repair-key=Shift+Pause\n");
        const auto w = window();
        // A line the user adds meanwhile is kept.
        write(config("auto.conf"), "repair-key=Shift+Pause\n# by hand\n");
        w->pause_key()->setFocus();
        QTest::keyClick(w->pause_key(), Qt::Key_F9, Qt::ControlModifier);
        QTest::keyClick(w->pause_key(), Qt::Key_X); // a second key is no part of it
        emit w->pause_key()->editingFinished();
        QCOMPARE(read(config("auto.conf")),
                 QByteArray("repair-key=Shift+Pause\n# by hand\npause-key=Ctrl+F9\n"));
        QCOMPARE(w->pause_key()->keySequence(), QKeySequence("Ctrl+F9"));
        QCOMPARE(told_.back(), std::string("reload"));

        struct Case {
            QKeySequence sequence;
            std::string text;
        };
        const Case cases[] = {
            {QKeySequence(Qt::SHIFT | Qt::Key_Pause), "Shift+Pause"},
            {QKeySequence(Qt::META | Qt::Key_F), "Super+F"},
            {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Print), "Ctrl+Alt+Print"},
            {QKeySequence(), "none"},
        };
        for (const Case& c : cases) {
            QCOMPARE(nimbra::indicator::hotkey_text(c.sequence), c.text);
            QCOMPARE(nimbra::indicator::key_sequence_of(c.text), c.sequence);
        }
    }

    // Reaching the Keys tab by the keyboard changes no key: Tab does not stop in a key's field
    // (its label's letter does, to press the new key there), and Tab leaves it unchanged.
    void theKeyboardReachesTheKeysWithoutChangingThem() {
        write(config("auto.conf"), "repair-key=Shift+Pause\n");
        const auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->tabs()->setCurrentIndex(1);
        auto* bar = w->tabs()->findChild<QTabBar*>();
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != bar);
        QVERIFY(QApplication::focusWidget() != w->repair_key());
        w->repair_key()->setFocus(Qt::ShortcutFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w->repair_key());
        QTest::qWait(1200); // a key field ends its recording a second after the last key
        QCOMPARE(read(config("auto.conf")), QByteArray("repair-key=Shift+Pause\n"));
    }

    void excludedProgramsAndLearnedWordsComeAndGo() {
        write(config("auto-exclude"), "# work\nKeePassXC\n");
        write(data("exceptions"), "ghbdsn\nlfq\n");
        const auto w = window();
        w->add_excluded("  Gimp ");
        w->add_excluded("!xterm");
        QCOMPARE(read(config("auto-exclude")), QByteArray("# work\nKeePassXC\nGimp\n"));
        w->excluded()->setCurrentItem(item(w->excluded(), "KeePassXC"));
        w->remove_excluded();
        QCOMPARE(read(config("auto-exclude")), QByteArray("# work\nGimp\n"));

        // The daemon learns a word while the window is open: forgetting another keeps it.
        nimbra::typing::Exceptions(data("exceptions").toStdString()).add("ntcn");
        w->learned_search()->setText("GH");
        QVERIFY(!item(w->learned(), "ghbdsn")->isHidden());
        QVERIFY(item(w->learned(), "lfq")->isHidden());
        w->learned()->setCurrentItem(item(w->learned(), "ghbdsn"));
        w->forget_learned();
        QCOMPARE(read(data("exceptions")), QByteArray("lfq\nntcn\n"));
        w->add_learned("cjvf");
        w->add_learned("two words");
        QCOMPARE(read(data("exceptions")), QByteArray("lfq\nntcn\ncjvf\n"));
        QCOMPARE(told_.size(), 4u);
    }

    void autostartAndNotificationsTakeEffect() {
        const auto w = window();
        w->autostart()->setChecked(true);
        QVERIFY(
            read(home_.filePath("config/autostart/nimbra-auto.desktop")).contains("Hidden=false"));
        w->autostart()->setChecked(false);
        QVERIFY(
            read(home_.filePath("config/autostart/nimbra-auto.desktop")).contains("Hidden=true"));
        w->notifications()->setChecked(false);
        QCOMPARE(read(config("auto.conf")), QByteArray("notifications=off\n"));
    }

    void aDaemonNotRunningIsSaidAndAFileNotWritten() {
        write(home_.filePath("config/nimbra"), "a file where the folder should be");
        SettingsWindow w([](std::string_view) { return std::optional<std::string>(); },
                         NIMBRA_AUTO_BINARY);
        w.add_excluded("Gimp");
        QVERIFY(w.said().startsWith("Could not save"));
        QFile::remove(home_.filePath("config/nimbra"));
        w.add_excluded("Gimp");
        QVERIFY(w.said().contains("not running"));
    }

    void countsAreShownForTheLastDays() {
        write(data("counts"), "2026-12-01 9 9 9\n2027-01-03 12 2 1\n2027-01-04 7 0 0\n");
        const auto w = window();
        w->chart()->set_counts(nimbra::typing::DayCounts(data("counts").toStdString()).read(),
                               "2027-01-04");
        const auto& shown = w->chart()->shown();
        QCOMPARE(int(shown.size()), nimbra::indicator::CountsChart::days_shown);
        QCOMPARE(shown.back(), (nimbra::typing::DayCount{"2027-01-04", 7, 0, 0}));
        QCOMPARE(shown[12], (nimbra::typing::DayCount{"2027-01-03", 12, 2, 1}));
        QCOMPARE(shown.front().day, std::string("2026-12-22"));
        QCOMPARE(w->chart()->summary(),
                 QStringLiteral("Last 14 days: 19 repaired, 2 undone, 1 learned."));
        QCOMPARE(w->chart()->accessibleDescription(), w->chart()->summary());
    }

    // Orca reads each control by a name: its own, or its label's.
    void everyControlHasANameAndAKey() {
        const auto w = window();
        for (QWidget* widget : w->findChildren<QWidget*>()) {
            if (widget->focusPolicy() == Qt::NoFocus || qobject_cast<QLabel*>(widget) ||
                !widget->parentWidget() || widget->inherits("QScrollBar") ||
                widget->parentWidget()->inherits("QKeySequenceEdit") ||
                widget->parentWidget()->inherits("QAbstractScrollArea") ||
                widget->inherits("QTabBar")) {
                continue;
            }
            bool named = !widget->accessibleName().isEmpty();
            if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
                named = named || !button->text().isEmpty();
            }
            QVERIFY2(named, widget->metaObject()->className());
        }
    }

    // Alt and a letter reaches each tab and, on the tab shown, each field: no letter is taken
    // twice among what is visible together (the tabs, the page, the window's foot).
    void eachAltLetterReachesOneThing() {
        const auto w = window();
        const auto letter = [](const QString& text) {
            const qsizetype at = text.indexOf('&');
            return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
        };
        for (int page = 0; page < w->tabs()->count(); ++page) {
            QStringList taken;
            const auto take = [&](const QString& text) {
                const QChar c = letter(text);
                if (c.isNull()) {
                    return;
                }
                QVERIFY2(!taken.contains(c), qPrintable(w->tabs()->tabText(page) + ": " + text));
                taken << c;
            };
            for (int tab = 0; tab < w->tabs()->count(); ++tab) {
                QVERIFY(!letter(w->tabs()->tabText(tab)).isNull());
                take(w->tabs()->tabText(tab));
            }
            QWidget* shown = w->tabs()->widget(page);
            for (QWidget* widget : w->findChildren<QWidget*>()) {
                const bool on_page = shown->isAncestorOf(widget);
                const bool in_foot = !w->tabs()->isAncestorOf(widget);
                if (!on_page && !in_foot) {
                    continue;
                }
                if (const auto* label = qobject_cast<QLabel*>(widget)) {
                    take(label->text());
                } else if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
                    take(button->text());
                }
            }
        }
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_settings_window.moc"
