/*
 * Carries out the entry contract for module windows. RunEntryPoint gives the module its own copy
 * of the caller's record, points help at the program folder's help pages, rolls back open
 * transactions on both connections and shows the factory's window modally. The local EntryScope
 * guard restores the earlier help folder and copies the record back on every way out, at most
 * once. The manifest overload wraps the line's maker in a factory that also applies the caption
 * and help topic.
 */
#include "ModuleEntry.h"

#include "HelpService.h"
#include "ModuleScreen.h"

#include <QDir>

namespace hv::modules {

const ManifestLine* ModuleManifest::find(const QString& entryName) const
{
    // Linear search that returns the first equal name, so with duplicate names the earlier line
    // wins.
    for (int i = 0; i < count; ++i)
        if (entryName == QLatin1String(lines[i].name))
            return &lines[i];
    return nullptr;
}

namespace {

// Points help back at the caller's folder, and copies the record back, however the window ends.
class EntryScope {
public:
    EntryScope(SystemRecord& callerRec, const SystemRecord& moduleRec, bool copyBack)
        : caller_(callerRec), module_(moduleRec), copyBack_(copyBack),
          savedHelp_(help::HelpService::instance().helpFolder())
    {
    }
    ~EntryScope()
    {
        copyBack();   // also when the window ended by an exception
        help::HelpService::instance().setHelpFolder(savedHelp_);
    }
    void markShown() { shown_ = true; }
    // At most one copy: the explicit call after exec sets copied_, so the destructor's call does
    // nothing more. A window never shown leaves the caller's record untouched.
    void copyBack()
    {
        if (shown_ && copyBack_ && !copied_)
            caller_ = module_;
        copied_ = true;
    }

private:
    SystemRecord& caller_;
    const SystemRecord& module_;
    bool copyBack_;
    QString savedHelp_;
    bool shown_ = false;
    bool copied_ = false;
};

} // namespace

void RunEntryPoint(CopyBack copyBack, db::Connection& main, db::Connection& second, SystemRecord& rec,
                   const ScreenFactory& makeScreen)
{
    // The window works only on this copy; the caller's record changes only through the scope's
    // copy-back.
    SystemRecord own = rec;
    // Made before the help folder changes, so it saves the previous folder and restores it even on
    // the early returns below.
    EntryScope scope(rec, own, copyBack == CopyBack::Yes);
    help::HelpService::instance().setHelpFolder(QDir(own.ProgramFolder).filePath(QStringLiteral("help")));
    if (!main.isOpen() || !second.isOpen())
        return;
    main.rollbackIfOpen();
    second.rollbackIfOpen();
    std::unique_ptr<QDialog> screen = makeScreen(main, second, own);
    if (!screen)
        return;
    scope.markShown();
    screen->setWindowModality(Qt::ApplicationModal);
    screen->exec();
    // The record goes back before the window is freed.
    scope.copyBack();
    screen.reset();
}

void RunEntryPoint(const ManifestLine& line, db::Connection& main, db::Connection& second, SystemRecord& rec)
{
    RunEntryPoint(line.copyBack, main, second, rec, [&line](db::Connection& m, db::Connection& s, SystemRecord& own) {
        std::unique_ptr<QDialog> screen = line.makeScreen(m, s, own);
        if (!screen)
            return screen;
        // Only a non-null, non-empty caption replaces the title the form set itself.
        if (line.caption && *line.caption)
            screen->setWindowTitle(QString::fromUtf8(line.caption));
        // Only ModuleScreen windows take the line's help topic; other dialogs keep theirs.
        if (auto* moduleScreen = qobject_cast<ModuleScreen*>(screen.get()))
            moduleScreen->setHelpTopic(line.helpTopic);
        return screen;
    });
}

} // namespace hv::modules
