#pragma once
// nimbra-settings: nimbra-auto's settings in an ordinary window of the desktop's own style. Each
// change is written at once to the file the programs read (auto.conf, auto-exclude, exceptions,
// the autostart entries), atomically and without losing what the user wrote there by hand, and
// the running daemon is told to read its files again.

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace nimbra::indicator {

class CountsChart;
class WindowPicker;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // Sends a command to the running daemon; nothing when none answered.
    using Ask = std::function<std::optional<std::string>(std::string_view)>;
    // The most layouts the repair works between.
    static constexpr int max_layouts = 3;

    // `auto_program` is nimbra-auto, run to turn its autostart on and off.
    SettingsWindow(Ask ask, QString auto_program, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Reads every file again and shows what they hold.
    void reload();

    QTabWidget* tabs() const { return tabs_; }
    QListWidget* layouts() const { return layouts_; }
    QCheckBox* autostart() const { return autostart_; }
    QCheckBox* notifications() const { return notifications_; }
    QKeySequenceEdit* repair_key() const { return repair_key_; }
    QKeySequenceEdit* pause_key() const { return pause_key_; }
    QListWidget* excluded() const { return excluded_; }
    QLineEdit* excluded_entry() const { return excluded_entry_; }
    QListWidget* learned() const { return learned_; }
    QLineEdit* learned_search() const { return learned_search_; }
    QLineEdit* learned_entry() const { return learned_entry_; }
    CountsChart* chart() const { return chart_; }
    // The last line said at the window's foot (what was saved, or what went wrong).
    QString said() const;

    // The actions the buttons take, for the keyboard and the tests alike.
    void add_excluded(const QString& wm_class);
    void remove_excluded();
    void add_learned(const QString& word);
    void forget_learned();

private:
    QWidget* typing_page();
    QWidget* keys_page();
    QWidget* excluded_page();
    QWidget* learned_page();
    QWidget* activity_page();
    void read_layouts();
    void read_keys();
    void read_excluded();
    void read_learned();
    void on_layout_toggled(QListWidgetItem* item);
    static void say_chosen(QListWidgetItem* item);
    void on_autostart_toggled(bool on);
    void on_notifications_toggled(bool on);
    void on_key_edited(QKeySequenceEdit* edit, const char* setting);
    void filter_learned(const QString& text);
    void pick_window();
    // Tells the daemon to read its files again, and says `done` (or that it failed).
    void saved(bool written, const QString& done);

    Ask ask_;
    QString auto_program_;
    bool reading_ = false; // filling the widgets from the files: no change is written
    QTabWidget* tabs_;
    QListWidget* layouts_ = nullptr;
    QCheckBox* autostart_ = nullptr;
    QCheckBox* notifications_ = nullptr;
    QKeySequenceEdit* repair_key_ = nullptr;
    QKeySequenceEdit* pause_key_ = nullptr;
    QListWidget* excluded_ = nullptr;
    QLineEdit* excluded_entry_ = nullptr;
    QPushButton* pick_ = nullptr;
    QListWidget* learned_ = nullptr;
    QLineEdit* learned_search_ = nullptr;
    QLineEdit* learned_entry_ = nullptr;
    CountsChart* chart_ = nullptr;
    QLabel* status_;
    WindowPicker* picker_;
};

// "Shift+Pause" as auto.conf names it, from a key sequence's first key; "none" for none.
std::string hotkey_text(const class QKeySequence& sequence);
// The key sequence that shows auto.conf's key `name` ("Shift+Pause", "none").
QKeySequence key_sequence_of(const std::string& name);

} // namespace nimbra::indicator
