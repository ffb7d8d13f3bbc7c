#pragma once
// The status panel at the foot of a main window, and a scoped busy cursor.
#include <QLabel>
#include <QPointer>

namespace hv::ui {

// Shows the wait cursor for its lifetime (or until release()).
class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void release();

private:
    bool active_ = false;
};

// displayMessage(text, busy): busy shows the text in red with the wait cursor, and hints no
// longer overwrite it; not busy shows it in the normal colour with the normal cursor, and hints
// show again. An empty text that is not busy ends a busy phase. The panel repaints at once.
// Hints are the status tips of the window's controls and menus (see setHint), shown while the
// mouse is over them.
class StatusPanel : public QLabel {
    Q_OBJECT
public:
    explicit StatusPanel(QWidget* parent = nullptr);
    ~StatusPanel() override;

    void displayMessage(const QString& text, bool busy);
    // Gives back the default cursor that a busy text set, keeping the text and its colour.
    void restoreCursor();
    void displayHint(const QString& text);
    bool isBusy() const { return busy_; }
    // Whether the text is drawn in the busy colour (red).
    QColor textColor() const;

    // Shows the status tips of every widget of this panel's window, and of menus, as hints
    // (on by default).
    void setFollowHints(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool busy_ = false;
    bool cursorSet_ = false;
    bool followHints_ = false;
};

// Gives a control its hint: the tool tip and the status tip that the status panel shows.
void setHint(QWidget* widget, const QString& hint);

} // namespace hv::ui
