/*
 * Builds the widgets that the setup windows share: plain-text labels, buttons sized to their
 * captions, a table list laid out to a fixed size so it never scrolls, and the password panel.
 * BusyGuard and keepPainting let a long run go on in the window's own thread. The guard disables
 * the controls that were enabled and shows the wait cursor, while keepPainting repaints without
 * taking user input. runEveryTable passes no table to its callback; the callback learns the table
 * from the row that runEveryTable makes current.
 */
#include "SetupWidgets.h"
#include "Messages.h"
#include "ui/PasswordEcho.h"

#include <QApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace hv::setup {

QLabel* makeText(const QString& text, QWidget* parent, const QString& objectName)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Plain text, so a table name or message containing '<' is never read as rich text.
    l->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

QLabel* makeHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QPushButton* makeButton(const QString& caption, const QString& objectName, const QString& hint, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fixed size policy keeps layouts from stretching the button, and the extra 20 pixels give
    // the caption room beyond its size hint.
    b->setMinimumWidth(b->sizeHint().width() + 20);
    return b;
}

QListWidget* makeTableList(const QStringList& tables, int columns, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("LCkBFiles"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(true);
    for (const QString& t : tables) {
        auto* item = new QListWidgetItem(t, list);
        // The marks are the program's: the user highlights, never ticks.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        // Setting a check state makes the item show a check box. Without ItemIsUserCheckable the
        // user cannot toggle it.
        item->setCheckState(Qt::Unchecked);
    }
    list->sortItems();
    list->setUniformItemSizes(true);
    list->setSpacing(1);
    // Everything fits: the list never scrolls to show the highlighted table.
    list->setAutoScroll(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rowHeight = list->sizeHintForRow(0) + 2 * list->spacing();
    // The division rounds up, so 25 tables in 2 columns give (25 + 1) / 2 = 13 rows. `columns`
    // must be at least 1.
    const int rows = (static_cast<int>(tables.size()) + columns - 1) / columns;
    int widest = 0;
    for (int i = 0; i < list->count(); ++i)
        widest = std::max(widest, list->sizeHintForIndex(list->model()->index(i, 0)).width());
    // The column width comes from the widest item, so no table name is cut off in the grid.
    const int columnWidth = widest + 2 * list->spacing() + 24;
    // With one column the default flow is kept and no grid size is set.
    if (columns > 1) {
        // Top to bottom, then the next column.
        list->setFlow(QListView::TopToBottom);
        list->setWrapping(true);
        list->setGridSize(QSize(columnWidth, rowHeight));
    }
    list->setStyleSheet(QStringLiteral("QListWidget { padding: 4px; }"));
    // For example, 2 columns of 150 pixels with a 1-pixel frame give 2 * 150 + 2 + 16 = 318 pixels
    // of width. The added 16 and 8 pixels leave room beyond the frame for the padding set above.
    list->setFixedSize(columns * columnWidth + 2 * list->frameWidth() + 16, rows * rowHeight + 2 * list->frameWidth() + 8);
    return list;
}

QString highlighted(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // An item can be current without being selected. In that case the empty text is returned, and
    // callers treat it as no table chosen.
    return item && item->isSelected() ? item->text() : QString();
}

PasswordPanel::PasswordPanel(const QString& title, QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("PnlPswd"));
    auto* v = new QVBoxLayout(this);
    auto* heading = makeHeading(title, this);
    heading->setStyleSheet(QStringLiteral("color: #c00000;"));
    v->addWidget(heading);
    v->addWidget(makeText(QStringLiteral("If this is a standalone version of Halvern AND the SQL Server \"sa\" logon has a "
                                         "password, then you MUST first modify the \"HalvernConnect.ini\" file and add the "
                                         "encrypted password."), this));
    v->addWidget(makeText(QStringLiteral("This program can do this for you. All you have to do is input the password for "
                                         "the \"sa\" user in the field below, and then press the \"Update INI File\" button."),
                          this));
    v->addWidget(makeText(QStringLiteral("The password will NOT be displayed as you type it, so please type carefully."), this));
    auto* form = new QFormLayout();
    pswd1_ = new QLineEdit(this);
    pswd1_->setObjectName(QStringLiteral("EFPswd1"));
    pswd2_ = new QLineEdit(this);
    pswd2_->setObjectName(QStringLiteral("EFPswd2"));
    for (QLineEdit* e : {pswd1_, pswd2_}) {
        ui::showStarsForPassword(e);
        e->setMaxLength(100);
        e->setMaximumWidth(260);
    }
    form->addRow(QStringLiteral("Password"), pswd1_);
    form->addRow(QStringLiteral("Re-type Password"), pswd2_);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout();
    update_ = makeButton(QStringLiteral("Update INI File"), QStringLiteral("BtnUpdateINI"),
                         QStringLiteral("This will update the HalvernConnect.ini file"), this);
    remove_ = makeButton(QStringLiteral("Remove Password From INI File"), QStringLiteral("BtnRemovePswd"),
                         QStringLiteral("Removes the password from HalvernConnect.ini"), this);
    buttons->addWidget(update_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    v->addLayout(buttons);
}

void PasswordPanel::clear()
{
    pswd1_->clear();
    pswd2_->clear();
}

BusyGuard::BusyGuard(const QList<QWidget*>& controls)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (QWidget* w : controls) {
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            disabled_ << w;
        }
    }
    keepPainting();
}

BusyGuard::~BusyGuard()
{
    // The recorded widgets must still exist when the guard ends. The cursor pushed in the
    // constructor is popped here, so nested guards restore in order.
    for (QWidget* w : disabled_)
        w->setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
}

void keepPainting()
{
    // Paint and timer events run, but clicks and keys are held back rather than dropped. This
    // means none can start a second run partway through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void runEveryTable(QListWidget* list, const std::function<bool()>& runOne)
{
    // Any answer other than Yes, including No, Cancel or closing the box, ends the run before any
    // table is touched.
    if (askWarning(QStringLiteral("WARNING! You are about to destroy any existing Halvern data. ARE YOU SURE?"),
                   MsgButtons::YesNoCancel)
        != MsgAnswer::Yes)
        return;
    for (int i = 0; i < list->count(); ++i) {
        // In single selection mode this also selects the row, so highlighted() inside runOne
        // returns this table.
        list->setCurrentRow(i);
        // The question is asked only after a failure. No or Cancel ends the run with the failed
        // table still highlighted.
        if (!runOne() && ask(QStringLiteral("Would you like to continue?"), MsgButtons::YesNoCancel) != MsgAnswer::Yes)
            return;
    }
    // Reached only when every row has run.
    list->setCurrentRow(0);
}

} // namespace hv::setup
