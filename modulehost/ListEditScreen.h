#pragma once
// The list-and-edit screen on top of a ListEditController: the read-only list on the left (its
// titles re-sort it), the edit notebook on the right, Save, Add and Delete on the tool bar, and
// the "EMail", "Web" and "Notes" buttons. A screen of this family is a description of its table
// plus a form that lays out the notebook's pages and binds each control to its column through
// fields() (a ui::FieldBinder over the controller's edit row).
#include "ListEditController.h"
#include "ModuleScreen.h"

#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;

namespace hv::ui {
class DataGrid;
class FieldBinder;
}

namespace hv::modules {

class ListEditScreen : public ModuleScreen {
    Q_OBJECT
public:
    // `gridName` names the list ("DBGOrigins").
    ListEditScreen(ListEditDescription description, db::Connection& main, db::Connection& second, SystemRecord& rec,
                   const QString& gridName, QWidget* parent = nullptr);
    ~ListEditScreen() override;

    ListEditController& controller() { return controller_; }
    ui::DataGrid* grid() const { return grid_; }
    QTabWidget* notebook() const { return NBook; }
    const SystemRecord& record() const { return rec_; }

    // Opens a link through the desktop; false when it could not be opened (the launcher has
    // shown why). Replaceable, e.g. to keep tests from opening a browser.
    void setLauncher(std::function<bool(const QString& link)> launcher) { launcher_ = std::move(launcher); }

    // Edits a long text in a dialog; false when the user cancelled.
    static bool EditNotes(QWidget* parent, const QString& caption, QString& text);

public slots:
    void SBSaveClick();
    void SBAddClick();
    void SBDeleteClick();
    void EMailClick();
    void WebClick();
    void NotesClick();
    void TitleButtonClick(const QString& column);

protected:
    void FormActivate() override;
    bool canClose() override;
    void closeAttempted(CloseWay way) override;

    QWidget* addPage(const QString& caption, const QString& name);
    // The binder of the notebook's controls to the columns of the edit row: each control shows
    // its column and hands every user edit to it. Clearing a field that was empty (NULL) in the
    // database leaves it NULL.
    ui::FieldBinder& fields() const { return *fields_; }
    // The "EMail", "Web" and "Notes" buttons (named as the form names them).
    QPushButton* mailButton(const QString& name, QWidget* parent);
    QPushButton* webButton(const QString& name, QWidget* parent);
    QPushButton* notesButton(const QString& name, QWidget* parent);

private:
    class EditRow;
    void syncList();
    void showRow();
    void updateCommands();
    void focusControl(const QString& name);
    void gridRowChanged(int row);

    SystemRecord& rec_;
    ListEditController controller_;
    ui::DataGrid* grid_ = nullptr;
    QTabWidget* NBook = nullptr;
    std::unique_ptr<EditRow> row_;
    ui::FieldBinder* fields_ = nullptr;
    std::function<bool(const QString&)> launcher_;
    bool listGuard_ = false;
    bool inGridChange_ = false;
};

} // namespace hv::modules
