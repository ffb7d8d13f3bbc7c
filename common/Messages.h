#pragma once
// Every message box, question and file choice of the system goes through one service, so that
// tests can script the answers and read back what was shown.
#include <QString>
#include <QStringList>

#include <functional>

namespace hv {

enum class MsgKind { Error, Information, Warning, Confirmation };
// OkCancelAll: OK, Cancel and a third button "All" (answered MsgAnswer::All).
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, OkCancelAll };
enum class MsgAnswer { Ok, Cancel, Yes, No, All };

struct FileDialogRequest {
    enum class Mode { Open, Save, Folder } mode = Mode::Open;
    QString caption;
    QString folder;      // the folder to start in
    QString fileName;    // proposed name (save)
    QString filter;      // "Bitmap files (*.bmp)"
    QString defaultSuffix;   // the extension a typed name without one gets ("CSV"); empty: none
    bool confirmOverwrite = true;
    QString selectedFilter;            // the entry of `filter` selected at opening (save); empty: the first
    QString* chosenFilter = nullptr;   // when set: receives the entry selected when the user chose (save)
};

class MessageService {
public:
    virtual ~MessageService() = default;
    virtual MsgAnswer show(MsgKind kind, const QString& text, MsgButtons buttons, const QString& caption) = 0;
    // The chosen path, or the empty text when the user cancelled.
    virtual QString chooseFile(const FileDialogRequest& request) = 0;
};

// The service in force: whatever a test installed; else the window service when one is
// registered and the program runs with windows (a QApplication); else the terminal one.
// Code without windows calls this interface only; the window layer implements it.
MessageService& messages();
// Installs a service (nullptr restores the default). The caller keeps ownership.
void setMessageService(MessageService* service);
// Registers the service that shows real message boxes and file dialogs (the widget kit's
// WindowMessages, registered by every program with windows at start-up). nullptr removes it.
// The caller keeps ownership.
void setWindowMessageService(MessageService* service);

// The usual calls.
void showError(const QString& text, const QString& caption = {});
void showInfo(const QString& text, const QString& caption = {});
void showWarning(const QString& text, const QString& caption = {});
MsgAnswer ask(const QString& text, MsgButtons buttons = MsgButtons::YesNo, const QString& caption = {});
MsgAnswer askWarning(const QString& text, MsgButtons buttons = MsgButtons::YesNo, const QString& caption = {});

// The end of a long run as its caller hears of it: `workDone` (may be empty), which takes the
// meter and the wait cursor away, is called once, at the first done() or fail(); fail() then
// shows the error.
class RunEnd {
public:
    explicit RunEnd(std::function<void()> workDone) : workDone_(std::move(workDone)) {}
    void done()
    {
        if (!told_ && workDone_)
            workDone_();
        told_ = true;
    }
    void fail(const QString& message)
    {
        done();
        showError(message);
    }

private:
    std::function<void()> workDone_;
    bool told_ = false;
};

} // namespace hv
