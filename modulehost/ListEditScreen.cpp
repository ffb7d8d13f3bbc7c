/*
 * Builds the list-and-edit screen's widgets around a ListEditController and relays between them.
 * The grid's row changes and title clicks and the tool bar commands go to the controller; its
 * listChanged, rowLoaded, dirtyChanged and keyRefused signals come back to refresh the grid, the
 * bound fields, the commands and the focus. The fields read and write the controller's edit row
 * through EditRow, so each edit passes the controller's right-to-edit check. Two flags keep grid
 * and controller from feeding each other: listGuard_ drops row changes the screen sets itself, and
 * inGridChange_ defers a list refresh until the grid has finished reporting.
 */
#include "ListEditScreen.h"

#include "DataGrid.h"
#include "FieldBinder.h"
#include "Messages.h"
#include "RowSource.h"
#include "TableDefs.h"
#include "TextRoutines.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hv::modules {

namespace {

// The show command of a maximized window, as the links open.
constexpr int kShowMaximized = 3;

} // namespace

// The controller's edit row as the fields see it: written through the controller, which takes
// an edit only with the right to edit and tells when the row became (un)changed.
class ListEditScreen::EditRow : public RowSource {
public:
    explicit EditRow(ListEditController& controller) : c_(controller) {}
    // Every column counts as present while the controller holds a row, and none does while the
    // list is empty.
    bool hasColumn(const QString&) const override { return c_.hasRow(); }
    QVariant value(const QString& column) const override { return c_.value(column); }
    QVariant storedValue(const QString& column) const override { return c_.storedValue(column); }
    bool setValue(const QString& column, const QVariant& value) override { return c_.setValue(column, value); }
    // A column is changed when its current value differs from the stored one by sameValue.
    bool isChanged(const QString& column) const override { return !sameValue(c_.value(column), c_.storedValue(column)); }
    bool isChanged() const override { return c_.isDirty(); }

private:
    ListEditController& c_;
};

ListEditScreen::ListEditScreen(ListEditDescription description, db::Connection& main, db::Connection& second,
                               SystemRecord& rec, const QString& gridName, QWidget* parent)
    : ModuleScreen(description.caption, description.helpTopic, Save | Add | Delete, parent, description.frame), rec_(rec),
      controller_(std::move(description), main, second, rec, this), row_(std::make_unique<EditRow>(controller_))
{
    // The description was moved into the controller, so it is read back from there; `*d.tableDef`
    // is dereferenced next, so it must already be set.
    const ListEditDescription& d = controller_.description();
    fields_ = new ui::FieldBinder(*d.tableDef, this);
    fields_->setRow(row_.get());
    fields_->setEmptyValues(ui::EmptyValues::NullStaysNull);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    grid_ = new ui::DataGrid(body());
    grid_->setObjectName(gridName);
    // The list shows the key column and, only when the table has one, the name column, each as
    // wide as its title's character count.
    QList<ui::GridColumn> columns{{d.keyColumn, d.keyTitle, {}, {}, d.keyTitleChars}};
    if (!d.nameColumn.isEmpty())
        columns << ui::GridColumn{d.nameColumn, d.nameTitle, {}, {}, d.nameTitleChars};
    grid_->setColumns(columns);
    grid_->setKeyColumn(d.keyColumn);
    if (d.titleClickSorts)
        grid_->setSortColumn(d.keyColumn);
    else
        grid_->horizontalHeader()->setSectionsClickable(false);   // plain titles: the list keeps its order
    if (!d.listHint.isEmpty())
        grid_->setToolTip(d.listHint);
    grid_->verticalHeader()->hide();
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list is fixed to its columns' width plus both frames, the always-shown vertical scroll
    // bar and 2 pixels, so no horizontal scrolling is needed and the notebook (stretch 1) takes
    // the rest.
    const int gridWidth = grid_->horizontalHeader()->length() + 2 * grid_->frameWidth()
        + grid_->verticalScrollBar()->sizeHint().width() + 2;
    grid_->setFixedWidth(gridWidth);
    layout->addWidget(grid_);

    NBook = new QTabWidget(body());
    NBook->setObjectName(QStringLiteral("NBook"));
    layout->addWidget(NBook, 1);

    addCommand()->setToolTip(d.addHint);
    addCommand()->setStatusTip(d.addHint);

    // The default launcher opens links from the program folder, maximized; setLauncher replaces
    // it.
    launcher_ = [this](const QString& link) { return LaunchProgram(this, link, {}, rec_.ProgramFolder, kShowMaximized); };

    connect(saveCommand(), &QAction::triggered, this, &ListEditScreen::SBSaveClick);
    connect(addCommand(), &QAction::triggered, this, &ListEditScreen::SBAddClick);
    connect(deleteCommand(), &QAction::triggered, this, &ListEditScreen::SBDeleteClick);
    connect(grid_, &ui::DataGrid::titleClicked, this, &ListEditScreen::TitleButtonClick);
    connect(grid_, &ui::DataGrid::currentRowChanged, this, &ListEditScreen::gridRowChanged);
    connect(&controller_, &ListEditController::listChanged, this, &ListEditScreen::syncList);
    connect(&controller_, &ListEditController::rowLoaded, this, &ListEditScreen::showRow);
    connect(&controller_, &ListEditController::dirtyChanged, this, &ListEditScreen::updateCommands);
    connect(&controller_, &ListEditController::keyRefused, this, [this] { focusControl(controller_.description().keyControl); });
}

ListEditScreen::~ListEditScreen() = default;

QWidget* ListEditScreen::addPage(const QString& caption, const QString& name)
{
    auto* page = new QWidget(NBook);
    page->setObjectName(name);
    NBook->addTab(page, caption);
    return page;
}

QPushButton* ListEditScreen::mailButton(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("EMail"), parent);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, &ListEditScreen::EMailClick);
    return b;
}

QPushButton* ListEditScreen::webButton(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("Web"), parent);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, &ListEditScreen::WebClick);
    return b;
}

QPushButton* ListEditScreen::notesButton(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("Notes"), parent);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, &ListEditScreen::NotesClick);
    return b;
}

void ListEditScreen::FormActivate()
{
    // Each activation starts on the first page; an empty key makes the controller open on the
    // list's first row.
    NBook->setCurrentIndex(0);
    controller_.open(controller_.description().screenKeyPositions ? rec_.ScreenKey1.str() : QString());
    // Without the right to edit, the notebook and the add and delete commands stay disabled.
    NBook->setEnabled(controller_.canEdit());
    updateCommands();
}

bool ListEditScreen::canClose()
{
    // A value still being typed in the focused control is handed to the row first, so the close
    // question sees it as an unsaved edit.
    fields_->commit(focusWidget());
    return controller_.confirmClose();
}

void ListEditScreen::closeAttempted(CloseWay way)
{
    controller_.left(way, rec_);
}

void ListEditScreen::syncList()
{
    // moveTo can emit listChanged while the grid is still inside its currentRowChanged report;
    // resetting its rows then would re-enter the grid, so the refresh runs again once the event
    // loop is reached.
    if (inGridChange_) {
        // Not while the grid is still reporting its own row change.
        QTimer::singleShot(0, this, &ListEditScreen::syncList);
        return;
    }
    // The row changes that setRows and setCurrentRow cause are the screen's own, so gridRowChanged
    // ignores them instead of treating them as user moves.
    listGuard_ = true;
    grid_->setRows(controller_.rows());
    if (controller_.description().titleClickSorts)
        grid_->setSortColumn(controller_.sortColumn());
    grid_->setCurrentRow(controller_.currentRow());
    listGuard_ = false;
    // With no rows there is nothing to edit, so the notebook is hidden.
    NBook->setVisible(!controller_.rows().empty());
    updateCommands();
}

void ListEditScreen::showRow()
{
    fields_->load();
    updateCommands();
}

void ListEditScreen::updateCommands()
{
    const bool edit = controller_.canEdit();
    // Save needs unsaved edits, Delete needs at least one row; all three need the right to edit.
    saveCommand()->setEnabled(edit && controller_.isDirty());
    addCommand()->setEnabled(edit);
    deleteCommand()->setEnabled(edit && !controller_.rows().empty());
}

void ListEditScreen::focusControl(const QString& name)
{
    if (name.isEmpty())
        return;
    QWidget* w = findChild<QWidget*>(name);
    if (!w)
        return;
    // The control's page is shown first, as a control on a hidden page cannot take the focus.
    for (int i = 0; i < NBook->count(); ++i)
        if (NBook->widget(i)->isAncestorOf(w))
            NBook->setCurrentIndex(i);
    // A group box (e.g. of radio buttons) passes the focus to its first button.
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        const auto buttons = box->findChildren<QAbstractButton*>();
        if (!buttons.isEmpty())
            w = buttons.first();
    }
    w->setFocus(Qt::OtherFocusReason);
    // Selecting the text lets the user's typing replace the whole value.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

void ListEditScreen::gridRowChanged(int row)
{
    // Negative rows, the screen's own changes and any change before the screen is activated are
    // not user moves.
    if (listGuard_ || row < 0 || !activated())
        return;
    inGridChange_ = true;
    controller_.moveTo(row);
    inGridChange_ = false;
}

void ListEditScreen::TitleButtonClick(const QString& column)
{
    controller_.sortBy(column);
}

void ListEditScreen::SBSaveClick()
{
    // The control being edited hands its value over first.
    fields_->commit(focusWidget());
    const QStringList& targets = controller_.description().focusTargets;
    // The focus moves to the current page's target only when the notebook shows and `focusTargets`
    // lists that page; e.g. three pages with two targets leave the third page's focus where it is.
    if (NBook->isVisible() && NBook->currentIndex() >= 0 && NBook->currentIndex() < targets.size())
        focusControl(targets[NBook->currentIndex()]);
    controller_.save();
}

void ListEditScreen::SBAddClick()
{
    if (!controller_.add())
        return;
    const ListEditDescription& d = controller_.description();
    // E.g. with `addKeepsPage` true and the key field on page 1 while page 2 shows, the page and
    // the focus stay as they are.
    if (!d.addKeepsPage) {
        NBook->setCurrentIndex(0);
        focusControl(d.keyControl);
    } else if (QWidget* key = d.keyControl.isEmpty() ? nullptr : findChild<QWidget*>(d.keyControl);
               key && NBook->currentWidget() && NBook->currentWidget()->isAncestorOf(key)) {
        focusControl(d.keyControl);
    }
}

void ListEditScreen::SBDeleteClick()
{
    controller_.remove();
}

void ListEditScreen::EMailClick()
{
    // A failed launch shows this error on top of whatever the launcher itself showed.
    if (!launcher_(controller_.mailLink()))
        showError(QStringLiteral("E-mail creation was not successful."));
}

void ListEditScreen::WebClick()
{
    const QString text = controller_.webText();
    // An empty web column does nothing, silently; text WebLinkOf rejects, such as another scheme,
    // gets the same error as a failed launch.
    if (text.isEmpty())
        return;
    const auto link = ListEditController::WebLinkOf(text);
    if (!link || !launcher_(*link))
        showError(QStringLiteral("Link was not successful."));
}

void ListEditScreen::NotesClick()
{
    const QString column = controller_.description().notesColumn;
    // Notes open only when the description names a notes column and there is a row the user may
    // edit.
    if (column.isEmpty() || !controller_.hasRow() || !controller_.canEdit())
        return;
    QString text = controller_.value(column).toString();
    if (!EditNotes(this, QStringLiteral("Notes"), text))
        return;
    QVariant v(text);
    // Closing the dialog with an empty text on a column stored as NULL keeps it NULL instead of
    // writing an empty text.
    if (text.isEmpty() && controller_.storedValue(column).isNull())
        v = QVariant();
    controller_.setValue(column, v);
}

bool ListEditScreen::EditNotes(QWidget* parent, const QString& caption, QString& text)
{
    // The dialog lives on the stack and owns its memo and buttons; `text` is changed only when the
    // user confirms with OK.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("NotesDialog"));
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* memo = new QPlainTextEdit(&dialog);
    memo->setObjectName(QStringLiteral("MmoNotes"));
    memo->setPlainText(text);
    layout->addWidget(memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(520, 360);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = memo->toPlainText();
    return true;
}

} // namespace hv::modules
