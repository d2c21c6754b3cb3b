#include "indicator/settings_window.h"

#include "indicator/counts_chart.h"
#include "indicator/settings_files.h"
#include "indicator/window_picker.h"
#include "keyboard/layout_names.h"
#include "keyboard/layout_registry.h"
#include "runtime/atomic_file.h"
#include "typing/auto_config.h"
#include "typing/day_counts.h"
#include "typing/exceptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace nimbra::indicator {

namespace {

QString from(const std::string& text) {
    return QString::fromStdString(text);
}

QPushButton* button(const QString& text, QWidget* parent) {
    auto* made = new QPushButton(text, parent);
    made->setAutoDefault(false);
    return made;
}

} // namespace

std::string hotkey_text(const QKeySequence& sequence) {
    if (sequence.isEmpty()) {
        return "none";
    }
    // Qt's portable names are X's for the keys that matter here ("Pause", "F12", "Print");
    // Qt's Meta is X's Super.
    QString text = QKeySequence(sequence[0]).toString(QKeySequence::PortableText);
    text.replace(QStringLiteral("Meta+"), QStringLiteral("Super+"));
    return text.toStdString();
}

QKeySequence key_sequence_of(const std::string& name) {
    if (name == "none") {
        return {};
    }
    QString text = from(name);
    text.replace(QStringLiteral("Super+"), QStringLiteral("Meta+"));
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

SettingsWindow::SettingsWindow(Ask ask, QString auto_program, QWidget* parent)
    : QWidget(parent), ask_(std::move(ask)), auto_program_(std::move(auto_program)),
      tabs_(new QTabWidget(this)), status_(new QLabel(this)), picker_(new WindowPicker(this)) {
    setWindowTitle(QStringLiteral("NIMBRA Settings"));
    setAccessibleName(windowTitle());
    tabs_->setAccessibleName(QStringLiteral("Settings"));
    tabs_->addTab(typing_page(), QStringLiteral("&Typing"));
    tabs_->addTab(keys_page(), QStringLiteral("&Keys"));
    tabs_->addTab(excluded_page(), QStringLiteral("&Programs"));
    tabs_->addTab(learned_page(), QStringLiteral("Learned &words"));
    tabs_->addTab(activity_page(), QStringLiteral("&Activity"));
    status_->setAccessibleName(QStringLiteral("Status"));
    status_->setWordWrap(true);
    auto* close = button(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* foot = new QHBoxLayout;
    foot->addWidget(status_, 1);
    foot->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(foot);
    connect(picker_, &WindowPicker::picked, this, [this](const QString& wm_class) {
        if (wm_class.isEmpty()) {
            saved(true, QStringLiteral("That window names no program class."));
        } else {
            add_excluded(wm_class);
        }
    });
    connect(picker_, &WindowPicker::cancelled, this,
            [this] { status_->setText(QStringLiteral("No window picked.")); });
    resize(560, 460);
    reload();
}

SettingsWindow::~SettingsWindow() = default;

QString SettingsWindow::said() const {
    return status_->text();
}

QWidget* SettingsWindow::typing_page() {
    auto* page = new QWidget(this);
    auto* label =
        new QLabel(QStringLiteral("&Layouts to repair between (choose two or three):"), page);
    layouts_ = new QListWidget(page);
    layouts_->setAccessibleName(QStringLiteral("Layouts"));
    layouts_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layouts_->setTextElideMode(Qt::ElideRight);
    label->setBuddy(layouts_);
    auto* filter = new QLineEdit(page);
    filter->setPlaceholderText(QStringLiteral("Find a layout"));
    filter->setAccessibleName(QStringLiteral("Find a layout"));
    connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        for (int i = 0; i < layouts_->count(); ++i) {
            QListWidgetItem* item = layouts_->item(i);
            item->setHidden(item->checkState() != Qt::Checked &&
                            !item->text().contains(text, Qt::CaseInsensitive));
        }
    });
    connect(layouts_, &QListWidget::itemChanged, this, &SettingsWindow::on_layout_toggled);
    auto* where = new QLabel(QStringLiteral("The IBus engine (Wayland) types on these and repairs "
                                            "between them from its next start; on X11 nimbra-auto "
                                            "follows the keyboard's own layouts."),
                             page);
    where->setWordWrap(true);
    autostart_ =
        new QCheckBox(QStringLiteral("&Start repairing as you type with the session"), page);
    connect(autostart_, &QCheckBox::toggled, this, &SettingsWindow::on_autostart_toggled);
    notifications_ = new QCheckBox(QStringLiteral("Show &notifications (a word learned)"), page);
    connect(notifications_, &QCheckBox::toggled, this, &SettingsWindow::on_notifications_toggled);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(filter);
    layout->addWidget(layouts_, 1);
    layout->addWidget(where);
    layout->addWidget(autostart_);
    layout->addWidget(notifications_);
    return page;
}

QWidget* SettingsWindow::keys_page() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    const auto key_row = [this, page, form](const QString& text, const char* setting) {
        auto* edit = new QKeySequenceEdit(page);
        edit->setAccessibleName(QString(text).remove('&'));
        // A key field records whatever key reaches it: Tab passes it by, so that walking the
        // page changes nothing; a click or its label's letter puts the focus there on purpose.
        edit->setFocusPolicy(Qt::ClickFocus);
        auto* none = button(QStringLiteral("None"), page);
        none->setAccessibleName(QString(text).remove('&') + QStringLiteral(": none"));
        connect(edit, &QKeySequenceEdit::editingFinished, this,
                [this, edit, setting] { on_key_edited(edit, setting); });
        connect(none, &QPushButton::clicked, this, [this, edit, setting] {
            edit->clear();
            on_key_edited(edit, setting);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(none);
        auto* label = new QLabel(text, page);
        label->setBuddy(edit);
        form->addRow(label, row);
        return edit;
    };
    repair_key_ = key_row(QStringLiteral("&Repair key:"), "repair-key");
    pause_key_ = key_row(QStringLiteral("Pa&use key:"), "pause-key");
    auto* help = new QLabel(
        QStringLiteral("On X11 nimbra-auto takes these keys itself, in every program. The repair "
                       "key repairs the selection or the line just typed, and pressed again puts "
                       "it back; the pause key pauses and resumes. To change one, click its field "
                       "or press Alt and the label's underlined letter, then the new key. They "
                       "are kept in ~/.config/nimbra/auto.conf."),
        page);
    help->setWordWrap(true);
    form->addRow(help);
    return page;
}

QWidget* SettingsWindow::excluded_page() {
    auto* page = new QWidget(this);
    auto* label =
        new QLabel(QStringLiteral("Programs where nothing is &read (window classes):"), page);
    excluded_ = new QListWidget(page);
    excluded_->setAccessibleName(QStringLiteral("Excluded programs"));
    label->setBuddy(excluded_);
    excluded_entry_ = new QLineEdit(page);
    excluded_entry_->setPlaceholderText(QStringLiteral("Window class, e.g. KeePassXC"));
    excluded_entry_->setAccessibleName(QStringLiteral("Window class to exclude"));
    auto* add = button(QStringLiteral("A&dd"), page);
    auto* remove = button(QStringLiteral("Re&move"), page);
    pick_ = button(QStringLiteral("Pick a wi&ndow…"), page);
    pick_->setToolTip(QStringLiteral("Then click a window of the program (Escape gives up)"));
    connect(add, &QPushButton::clicked, this, [this] { add_excluded(excluded_entry_->text()); });
    connect(excluded_entry_, &QLineEdit::returnPressed, this,
            [this] { add_excluded(excluded_entry_->text()); });
    connect(remove, &QPushButton::clicked, this, &SettingsWindow::remove_excluded);
    connect(pick_, &QPushButton::clicked, this, &SettingsWindow::pick_window);
    auto* row = new QHBoxLayout;
    row->addWidget(excluded_entry_, 1);
    row->addWidget(add);
    row->addWidget(remove);
    row->addWidget(pick_);
    auto* note = new QLabel(QStringLiteral("Password fields, password managers, screen lockers, "
                                           "remote desktops and virtual machines are always left "
                                           "alone."),
                            page);
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    layout->addWidget(excluded_, 1);
    layout->addLayout(row);
    layout->addWidget(note);
    return page;
}

QWidget* SettingsWindow::learned_page() {
    auto* page = new QWidget(this);
    learned_search_ = new QLineEdit(page);
    learned_search_->setPlaceholderText(QStringLiteral("Search"));
    learned_search_->setAccessibleName(QStringLiteral("Search the learned words"));
    connect(learned_search_, &QLineEdit::textChanged, this, &SettingsWindow::filter_learned);
    auto* label =
        new QLabel(QStringLiteral("Words never &repaired (learned by undoing a repair):"), page);
    learned_ = new QListWidget(page);
    learned_->setAccessibleName(QStringLiteral("Learned words"));
    label->setBuddy(learned_);
    auto* forget = button(QStringLiteral("&Forget"), page);
    connect(forget, &QPushButton::clicked, this, &SettingsWindow::forget_learned);
    learned_entry_ = new QLineEdit(page);
    learned_entry_->setPlaceholderText(QStringLiteral("A word to leave alone, as typed"));
    learned_entry_->setAccessibleName(QStringLiteral("Word to add"));
    auto* add = button(QStringLiteral("A&dd"), page);
    connect(add, &QPushButton::clicked, this, [this] { add_learned(learned_entry_->text()); });
    connect(learned_entry_, &QLineEdit::returnPressed, this,
            [this] { add_learned(learned_entry_->text()); });
    auto* row = new QHBoxLayout;
    row->addWidget(learned_entry_, 1);
    row->addWidget(add);
    row->addWidget(forget);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(learned_search_);
    layout->addWidget(label);
    layout->addWidget(learned_, 1);
    layout->addLayout(row);
    return page;
}

QWidget* SettingsWindow::activity_page() {
    auto* page = new QWidget(this);
    chart_ = new CountsChart(page);
    auto* legend = new QLabel(QStringLiteral("Each day: words repaired (green), undone (orange), "
                                             "learned (blue). Only counts are kept, never a word."),
                              page);
    legend->setWordWrap(true);
    auto* summary = new QLabel(page);
    summary->setObjectName(QStringLiteral("summary"));
    connect(tabs_, &QTabWidget::currentChanged, this, [this, summary] {
        const typing::DayCounts counts;
        chart_->set_counts(counts.read(), typing::DayCounts::today());
        summary->setText(chart_->summary());
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(chart_, 1);
    layout->addWidget(summary);
    layout->addWidget(legend);
    return page;
}

void SettingsWindow::reload() {
    reading_ = true;
    read_layouts();
    read_keys();
    read_excluded();
    read_learned();
    autostart_->setChecked(daemon_starts_with_session());
    notifications_->setChecked(typing::AutoConfig::read().notifications);
    chart_->set_counts(typing::DayCounts().read(), typing::DayCounts::today());
    reading_ = false;
}

void SettingsWindow::read_layouts() {
    std::vector<std::string> chosen;
    try {
        for (const keyboard::LayoutName& name :
             keyboard::parse_layout_list(typing::AutoConfig::read().layouts)) {
            chosen.push_back(name.text());
        }
    } catch (const keyboard::LayoutError&) {
        chosen.clear(); // none chosen, or a hand-written list that does not parse: the keyboard's
    }
    layouts_->clear();
    for (const keyboard::KnownLayout& known : keyboard::known_layouts()) {
        auto* item = new QListWidgetItem(
            from(known.description) + QStringLiteral(" — ") + from(known.name), layouts_);
        item->setData(Qt::UserRole, from(known.name));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool on = std::find(chosen.begin(), chosen.end(), known.name) != chosen.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        say_chosen(item);
    }
    // The chosen ones first, in their order, so they are seen without scrolling.
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
        for (int i = 0; i < layouts_->count(); ++i) {
            if (layouts_->item(i)->data(Qt::UserRole).toString() == from(*it)) {
                layouts_->insertItem(0, layouts_->takeItem(i));
                break;
            }
        }
    }
}

void SettingsWindow::read_keys() {
    const typing::AutoConfig config = typing::AutoConfig::read();
    repair_key_->setKeySequence(key_sequence_of(config.repair_key.name()));
    pause_key_->setKeySequence(key_sequence_of(config.pause_key.name()));
}

void SettingsWindow::read_excluded() {
    excluded_->clear();
    for (const std::string& wm_class :
         excluded_classes(runtime::read_small_file(exclude_file_path()))) {
        excluded_->addItem(from(wm_class));
    }
}

void SettingsWindow::read_learned() {
    learned_->clear();
    for (const std::string& word : typing::Exceptions().words()) {
        learned_->addItem(from(word));
    }
    filter_learned(learned_search_->text());
}

// Qt 6.4 tells assistive technology nothing of a list item's check box: its state is in the
// name a screen reader reads.
void SettingsWindow::say_chosen(QListWidgetItem* item) {
    item->setData(Qt::AccessibleTextRole, item->text() + (item->checkState() == Qt::Checked
                                                              ? QStringLiteral(", chosen")
                                                              : QStringLiteral(", not chosen")));
}

void SettingsWindow::on_layout_toggled(QListWidgetItem* item) {
    if (reading_) {
        return;
    }
    reading_ = true; // the name's change is no change of the choice
    say_chosen(item);
    reading_ = false;
    QStringList chosen;
    for (int i = 0; i < layouts_->count(); ++i) {
        if (layouts_->item(i)->checkState() == Qt::Checked) {
            chosen << layouts_->item(i)->data(Qt::UserRole).toString();
        }
    }
    if (chosen.size() > max_layouts) {
        status_->setText(QStringLiteral("At most three layouts: take one off first."));
        reading_ = true;
        read_layouts();
        reading_ = false;
        return;
    }
    // One layout alone repairs nothing: the keyboard's own are used until a second is chosen.
    const std::string list = chosen.size() >= 2 ? chosen.join(',').toStdString() : std::string();
    saved(write_setting(typing::AutoConfig::default_path(), "layouts", list),
          chosen.size() >= 2 ? QStringLiteral("Layouts: %1.").arg(chosen.join(QStringLiteral(", ")))
                             : QStringLiteral("Choose two layouts or three; until then the "
                                              "keyboard's own are used."));
}

void SettingsWindow::on_autostart_toggled(bool on) {
    if (reading_) {
        return;
    }
    // nimbra-auto writes its own entry; the indicator's starts whenever that one is on.
    QProcess process;
    process.start(auto_program_, {on ? QStringLiteral("--enable-autostart")
                                     : QStringLiteral("--disable-autostart")});
    const bool done = process.waitForFinished(5000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    saved(done, done ? (on ? QStringLiteral("nimbra-auto and its indicator start with the session.")
                           : QStringLiteral("nimbra-auto no longer starts with the session."))
                     : (said.isEmpty() ? auto_program_ + QStringLiteral(" did not run") : said));
}

void SettingsWindow::on_notifications_toggled(bool on) {
    if (!reading_) {
        saved(write_setting(typing::AutoConfig::default_path(), "notifications", on ? "on" : "off"),
              on ? QStringLiteral("Notifications on.") : QStringLiteral("Notifications off."));
    }
}

void SettingsWindow::on_key_edited(QKeySequenceEdit* edit, const char* setting) {
    if (reading_) {
        return;
    }
    // One key, never a sequence of them: what came after the first is dropped.
    const std::string text = hotkey_text(edit->keySequence());
    edit->setKeySequence(key_sequence_of(text));
    saved(write_setting(typing::AutoConfig::default_path(), setting, text),
          QStringLiteral("%1: %2.").arg(setting == std::string_view("repair-key")
                                            ? QStringLiteral("Repair key")
                                            : QStringLiteral("Pause key"),
                                        from(text)));
}

void SettingsWindow::add_excluded(const QString& wm_class) {
    const QString name = wm_class.trimmed();
    if (name.isEmpty() || name.startsWith('#') || name.startsWith('!') || name.contains('\n')) {
        status_->setText(QStringLiteral("Give a window class, as xprop WM_CLASS shows it."));
        return;
    }
    const bool written = write_excluded(exclude_file_path(), name.toStdString(), true);
    excluded_entry_->clear();
    read_excluded();
    saved(written, QStringLiteral("Nothing is read in %1 any more.").arg(name));
}

void SettingsWindow::remove_excluded() {
    QListWidgetItem* item = excluded_->currentItem();
    if (item == nullptr) {
        return;
    }
    const QString name = item->text();
    const bool written = write_excluded(exclude_file_path(), name.toStdString(), false);
    read_excluded();
    saved(written, QStringLiteral("%1 is read again.").arg(name));
}

void SettingsWindow::add_learned(const QString& word) {
    const QString trimmed = word.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(' ')) {
        status_->setText(QStringLiteral("Give one word, as you type it."));
        return;
    }
    typing::Exceptions exceptions;
    const bool written = exceptions.add(trimmed.toStdString());
    learned_entry_->clear();
    read_learned();
    saved(written, QStringLiteral("«%1» is never repaired.").arg(trimmed));
}

void SettingsWindow::forget_learned() {
    QListWidgetItem* item = learned_->currentItem();
    if (item == nullptr) {
        return;
    }
    const QString word = item->text();
    const bool written = typing::Exceptions().forget(word.toStdString());
    read_learned();
    saved(written, QStringLiteral("«%1» is forgotten: it is repaired again.").arg(word));
}

void SettingsWindow::filter_learned(const QString& text) {
    for (int i = 0; i < learned_->count(); ++i) {
        learned_->item(i)->setHidden(
            !learned_->item(i)->text().contains(text, Qt::CaseInsensitive));
    }
}

void SettingsWindow::pick_window() {
    if (picker_->start()) {
        status_->setText(QStringLiteral("Click a window of the program to exclude (Escape gives "
                                        "up)."));
    } else {
        status_->setText(
            QStringLiteral("No window can be picked here (X11 only): type its class."));
    }
}

void SettingsWindow::saved(bool written, const QString& done) {
    if (!written) {
        status_->setText(QStringLiteral("Could not save: %1").arg(done));
        return;
    }
    const std::optional<std::string> reply = ask_ ? ask_("reload") : std::nullopt;
    status_->setText(reply ? done
                           : done + QStringLiteral(" (nimbra-auto is not running: it reads "
                                                   "this when it starts.)"));
}

} // namespace nimbra::indicator
