#pragma once
// Small pieces the three setup windows share: wrapped text labels, the check list of tables,
// the password panel and a busy guard that keeps the window painting.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

namespace hv::setup {

// A label of the window's text that wraps.
QLabel* makeText(const QString& text, QWidget* parent, const QString& objectName = {});
// A bold step number or heading.
QLabel* makeHeading(const QString& text, QWidget* parent);
QPushButton* makeButton(const QString& caption, const QString& objectName, const QString& hint, QWidget* parent);

// The check list of tables (LCkBFiles): the check marks show what exists or was loaded; the
// user picks a table by highlighting it. `columns` 2 lays the items out in two columns.
QListWidget* makeTableList(const QStringList& tables, int columns, QWidget* parent);
// The highlighted item's text, or the empty text.
QString highlighted(const QListWidget* list);

// The password panel of the dataset build and initialization programs (PnlPswd).
class PasswordPanel : public QGroupBox {
    Q_OBJECT
public:
    PasswordPanel(const QString& title, QWidget* parent);
    QLineEdit* password() const { return pswd1_; }
    QLineEdit* retype() const { return pswd2_; }
    QPushButton* updateButton() const { return update_; }
    QPushButton* removeButton() const { return remove_; }
    void clear();

private:
    QLineEdit* pswd1_;
    QLineEdit* pswd2_;
    QPushButton* update_;
    QPushButton* remove_;
};

// While it lives: busy cursor and the given controls disabled, so that nothing can start a
// second run (message boxes shown meanwhile stay usable).
class BusyGuard {
public:
    explicit BusyGuard(const QList<QWidget*>& controls);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    QList<QWidget*> disabled_;
};

// Lets the window repaint (after a status change or a step of a long loop).
void keepPainting();

// The "all tables" command of the build and load windows: after the warning that existing data is
// destroyed, highlights each table of the list in turn and runs `runOne` on it; when a table fails,
// asks whether to go on. Highlights the first table again at the end of a whole run.
void runEveryTable(QListWidget* list, const std::function<bool()>& runOne);

} // namespace hv::setup
