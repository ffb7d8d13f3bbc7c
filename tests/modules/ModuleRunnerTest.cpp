// The module runner and the entry contract: loading failures, libraries refused for their
// manifest, missing entry points, the record copied back as the manifest says, transactions
// rolled back on entry, and two calls in a row.
#include "DataGrid.h"
#include "HelpService.h"
#include "ModuleEntry.h"
#include "ModuleFixtures.h"
#include "ModuleRunner.h"
#include "ModuleScreen.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace hv;
using namespace hv::modules;

namespace {

// Each test starts with all tables created and the master fixture rows inserted. It also gets a
// second connection and a record holding every right for user "$SYS", whose ProgramFolder is the
// program directory. Messages are read back through msgs, which collects what the code under test
// showed so tests can count and compare them.
class ModuleRunnerTest : public hvtest::DbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first because conn() must exist before the tables and fixture rows
        // can be written through it.
        hvtest::DbTest::SetUp();
        hvtest::createAllTables(conn());
        hvtest::insertMasterFixture(conn());
        // A separate connection named "second", passed as the second connection argument of
        // RunModule and RunEntryPoint; some tests close it or swap it for a connection to another
        // database.
        second = connect(QStringLiteral("second"));
        rec.ProgramFolder = hvtest::programDir();
        rec.Rights = UserRights::all();
        rec.UserID = QStringLiteral("$SYS");
    }
    void TearDown() override
    {
        // Resets the module folder to empty, which selects the program folder again (see the
        // "empty: the program folder" case below), so a test that pointed it at a temporary or
        // test-modules folder does not leak into the next test.
        SetModuleFolder({});
        // The second connection is released before the base teardown, the reverse of the order
        // SetUp made them in.
        second.reset();
        hvtest::DbTest::TearDown();
    }
    std::unique_ptr<db::Connection> second;
    SystemRecord rec;
    hvtest::ScriptedMessages msgs;
};

TEST_P(ModuleRunnerTest, LibrariesAreLoadedByFullPathFromTheProgramFolder)
{
    // Each module kind maps to a fixed library file name; the runner builds a library's path from
    // this name and the module folder.
    EXPECT_EQ(ModuleLibraryFileName(ModuleKind::ImportExport), QStringLiteral("Hv00Import.so"));
    EXPECT_EQ(ModuleLibraryFileName(ModuleKind::Maintenance), QStringLiteral("Hv00Maint.so"));
    EXPECT_EQ(ModuleLibraryFileName(ModuleKind::Reports), QStringLiteral("Hv00Report.so"));
    EXPECT_EQ(ModuleLibraryFileName(ModuleKind::Inventory), QStringLiteral("Hv00Inventory.so"));
    // The folder of the runner's own library: the program folder the build puts everything in.
    EXPECT_EQ(QFileInfo(ModuleFolder()).canonicalFilePath(), QFileInfo(hvtest::programDir()).canonicalFilePath());
    // The path exists and is absolute, so the library is opened by its full path in the program
    // folder and not found by a search.
    EXPECT_TRUE(QFileInfo::exists(ModuleLibraryPath(ModuleKind::Maintenance)));
    EXPECT_TRUE(QFileInfo(ModuleLibraryPath(ModuleKind::Maintenance)).isAbsolute());
}

TEST_P(ModuleRunnerTest, AMissingLibraryShowsTheSystemsErrorAndTheCallerGoesOn)
{
    QTemporaryDir empty;
    // An empty temporary folder as module folder, so Hv00Maint.so cannot be found there and
    // loading fails.
    SetModuleFolder(empty.path());
    // A copy of the record before the call, compared afterwards to show that a failed load copies
    // nothing back.
    const SystemRecord before = rec;
    // The flag is set only after RunModule returns, so it proves the failure came back to the
    // caller as false instead of ending the run.
    bool afterwards = false;
    const bool ran = RunModule(ModuleKind::Maintenance, QStringLiteral("OriginsScreen"), conn(), *second, rec);
    afterwards = true;
    EXPECT_FALSE(ran);
    EXPECT_TRUE(afterwards);
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::Ok);
    // The error text is the loader's message, then "(Error = N)", then the support line;
    // DotMatchesEverythingOption lets the first part span several lines.
    static const QRegularExpression shape(QStringLiteral("^(.+) \\(Error = (\\d+)\\) Please contact support\\.$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto m = shape.match(msgs.last());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(msgs.last());
    // The loader's message contains the full path it tried, e.g. "<tempdir>/Hv00Maint.so", so the
    // user can see which file was missing.
    EXPECT_TRUE(m.captured(1).contains(QDir(empty.path()).filePath(QStringLiteral("Hv00Maint.so")))) << qPrintable(m.captured(1));
    EXPECT_TRUE(before.ScreenKey1 == rec.ScreenKey1 && before.ReportFolder == rec.ReportFolder);
    // A library with nothing loadable in it is refused the same way.
    QFile junk(QDir(empty.path()).filePath(QStringLiteral("Hv00Report.so")));
    // A file under the reports library's name that holds plain text: it exists, so the failure
    // comes from loading it, and the same message shape must follow.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    // Cleared so the size check below counts only the message of the second call.
    msgs.clear();
    EXPECT_FALSE(RunModule(ModuleKind::Reports, QStringLiteral("ReportMenu"), conn(), *second, rec));
    ASSERT_EQ(msgs.shown.size(), 1u);
    EXPECT_TRUE(shape.match(msgs.last()).hasMatch()) << qPrintable(msgs.last());
}

TEST_P(ModuleRunnerTest, AMissingEntryPointIsToldByName)
{
    // The maintenance library loads, but it has no entry point of this name; the call returns
    // false and shows one error that names the entry.
    EXPECT_FALSE(RunModule(ModuleKind::Maintenance, QStringLiteral("NoSuchScreen"), conn(), *second, rec));
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Unable to load DLL. (Cannot get procedure address for NoSuchScreen) Please contact support.")});
    EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
    // The library still works afterwards.
    msgs.clear();
    // With the second connection closed, the entry point returns without showing a window (see the
    // closed-connection test). The call therefore needs no modal driver and still proves the
    // library loads and resolves OriginsScreen after the earlier failure.
    second->close();
    EXPECT_TRUE(RunModule(ModuleKind::Maintenance, QStringLiteral("OriginsScreen"), conn(), *second, rec));
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_P(ModuleRunnerTest, AClosedConnectionShowsNothingAndCopiesNothingBack)
{
    // Round 0 closes the main connection and round 1 the second one; both rounds use fresh
    // connections so the fixture's own connections stay open.
    for (int which = 0; which < 2; ++which) {
        auto main = connect(QStringLiteral("main"));
        auto other = connect(QStringLiteral("second"));
        (which == 0 ? *main : *other).close();
        bool made = false;
        SystemRecord r = rec;
        // The factory would set made and change ReportFolder through its own record; with
        // CopyBack::Yes any such change would show in r after the call.
        RunEntryPoint(CopyBack::Yes, *main, *other, r, [&made](db::Connection&, db::Connection&, SystemRecord& own) {
            made = true;
            own.ReportFolder = QStringLiteral("/changed");
            return std::unique_ptr<QDialog>();
        });
        // Neither the flag nor the folder changed, so the factory was never called when either
        // connection was closed.
        EXPECT_FALSE(made);
        EXPECT_EQ(r.ReportFolder, rec.ReportFolder);
        // Through the library: the runner answers true and no window was shown.
        hvtest::ModalDriver driver([](QDialog*) {});
        // Through the library, the runner answers true because loading and lookup succeeded, even
        // though the entry point declined to show its window.
        EXPECT_TRUE(RunModule(ModuleKind::Maintenance, QStringLiteral("OriginsScreen"), *main, *other, r));
        EXPECT_FALSE(driver.ran());
    }
    // Neither round showed a message: a closed connection is passed over silently.
    EXPECT_TRUE(msgs.shown.empty());
}

// A window that changes the module's record and notes what it found when shown.
class FakeScreen : public QDialog {
public:
    // Holds references only; the caller's connections and record must outlive the dialog, which
    // they do because RunEntryPoint is called with them in scope.
    FakeScreen(db::Connection& main, db::Connection& second, SystemRecord& own) : main_(main), second_(second), own_(own) {}
    // Replaces the modal loop. It notes the transaction state of both connections and the help
    // folder at the moment of showing, then changes three record fields so copy-back can be seen,
    // and returns Accepted at once without an event loop.
    int exec() override
    {
        shown = true;
        mainInTransaction = main_.inTransaction();
        secondInTransaction = second_.inTransaction();
        helpFolder = help::HelpService::instance().helpFolder();
        own_.ReportFolder = QStringLiteral("/reports/changed");
        own_.ScreenKey1 = QStringLiteral("P7");
        own_.RecentBOLs[0] = QStringLiteral("00000000000000099");
        return QDialog::Accepted;
    }
    // Static so the test can read the results after RunEntryPoint has destroyed the screen; tests
    // reset shown before each call.
    static inline bool shown = false;
    // Both transaction flags start true, so if the screen never ran, the later checks for false
    // fail instead of passing by default.
    static inline bool mainInTransaction = true;
    static inline bool secondInTransaction = true;
    static inline QString helpFolder;

private:
    db::Connection& main_;
    db::Connection& second_;
    SystemRecord& own_;
};

// What a call of an entry point left behind.
struct AfterCall {
    bool shown = false;
    QString caption;
    QString helpFolder;   // while the window showed
    QList<int> helpTopics;   // opened by its Help command
};

// Runs an entry point through its library; notes the window's caption and help folder, and
// presses its Help.
AfterCall runNoting(ModuleKind kind, const char* entry, db::Connection& main, db::Connection& second, SystemRecord& r)
{
    // Filled by the driver's handler while the module's window is up, and returned after RunModule
    // has come back.
    AfterCall seen;
    // The handler runs while the window is modal, so the caption and the help folder read here are
    // those in force during the call, not after it.
    hvtest::ModalDriver driver([&seen](QDialog* w) {
        seen.shown = true;
        seen.caption = w->windowTitle();
        seen.helpFolder = help::HelpService::instance().helpFolder();
        // The recorder is created inside the handler, so it collects only the topics opened by
        // this one Help press.
        help::TopicRecorder topics;
        // If the window has no "Help1" action, helpTopics stays empty, and any test expecting one
        // topic fails on that.
        if (auto* helpCommand = w->findChild<QAction*>(QStringLiteral("Help1")))
            helpCommand->trigger();
        seen.helpTopics = topics.topics();
    });
    // EXPECT, not ASSERT: a failed call is reported, but the helper still returns what it saw.
    EXPECT_TRUE(RunModule(kind, QLatin1String(entry), main, second, r));
    return seen;
}

TEST_P(ModuleRunnerTest, TheRecordIsCopiedBackOnlyByTheEntryPointsThatSaySo)
{
    // Through a library's manifest: its lines say which entry points copy back, and give the
    // window its caption and help topic.
    struct Case {
        const char* entry;
        bool copiesBack;
        const char* caption;
        int helpTopic;
    };
    // Two entry points of the test library in the "current" folder: one whose manifest line copies
    // the record back and one whose line does not, each with its own caption and topic.
    const Case cases[] = {
        {"CopyingScreen", true, "Copying Screen", 901},
        {"PlainScreen", false, "Plain Screen", 902},
    };
    // The test library folder built for these tests, in place of the real program folder.
    SetModuleFolder(QStringLiteral(HV_TEST_MODULES_DIR "/current"));
    // The caller's help folder, set so the test can see that the call swaps it for the module's
    // folder and restores it afterwards.
    help::HelpService::instance().setHelpFolder(QStringLiteral("/callers/help"));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        SystemRecord r = rec;
        // During the call the help folder is the record's ProgramFolder plus "help", e.g.
        // "/opt/halvern" gives "/opt/halvern/help", as the check on seen.helpFolder shows.
        r.ProgramFolder = QStringLiteral("/opt/halvern");
        r.ScreenKey1 = QStringLiteral("K");
        const AfterCall seen = runNoting(ModuleKind::Reports, k.entry, conn(), *second, r);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.caption, QLatin1String(k.caption));
        EXPECT_EQ(seen.helpTopics, QList<int>{k.helpTopic});
        EXPECT_EQ(seen.helpFolder, QStringLiteral("/opt/halvern/help"));
        // After the call the caller's folder is back in place.
        EXPECT_EQ(help::HelpService::instance().helpFolder(), QStringLiteral("/callers/help"));
        // The screens change ScreenKey1, ReportFolder and RecentBOLs[0]; each change reaches r
        // exactly when the line copies back.
        EXPECT_EQ(r.ScreenKey1 == QStringLiteral("P7"), k.copiesBack);
        EXPECT_EQ(r.ReportFolder == QStringLiteral("/reports/changed"), k.copiesBack);
        EXPECT_EQ(r.RecentBOLs[0] == QStringLiteral("00000000000000099"), k.copiesBack);
        // ProgramFolder is the same either way, so it is not among the values a copy-back
        // overwrites here.
        EXPECT_EQ(r.ProgramFolder, QStringLiteral("/opt/halvern"));
    }
    EXPECT_TRUE(msgs.shown.empty());

    // A screen that a module runs inside its own call passes its flag itself.
    for (const CopyBack copyBack : {CopyBack::Yes, CopyBack::No}) {
        const bool back = copyBack == CopyBack::Yes;
        SCOPED_TRACE(back);
        SystemRecord r = rec;
        r.ProgramFolder = QStringLiteral("/opt/halvern");
        r.ScreenKey1 = QStringLiteral("K");
        // The flag is static, so it is reset before each round; otherwise the first round's true
        // would hide a screen that never ran.
        FakeScreen::shown = false;
        RunEntryPoint(copyBack, conn(), *second, r,
                      [](db::Connection& m, db::Connection& s, SystemRecord& own) { return std::make_unique<FakeScreen>(m, s, own); });
        ASSERT_TRUE(FakeScreen::shown);
        EXPECT_EQ(FakeScreen::helpFolder, QStringLiteral("/opt/halvern/help"));
        EXPECT_EQ(help::HelpService::instance().helpFolder(), QStringLiteral("/callers/help"));
        EXPECT_EQ(r.ScreenKey1 == QStringLiteral("P7"), back);
        EXPECT_EQ(r.ReportFolder == QStringLiteral("/reports/changed"), back);
        EXPECT_EQ(r.RecentBOLs[0] == QStringLiteral("00000000000000099"), back);
    }
}

// A library's manifest as its lines are expected, and each screen that is run here shown with
// its line's caption, its Help on the line's topic (whose page exists) and the record unchanged.
struct ExpectedLine {
    const char* entry;
    const char* caption;
    int helpTopic;
    // Most lines do not copy back, so No is the default and only the copying lines name Yes.
    CopyBack copyBack = CopyBack::No;
    // Shown here; the screens that need their own data are run by their own tests.
    bool runHere = true;
};

// Loads the kind's manifest and checks its interface version and its line count. The count must
// equal the expected list, so no line goes unlisted. It then checks each expected line's copy-back
// flag, caption and topic, and that the topic's page exists. For example, topic 65 needs
// "help/65.html" under the record's ProgramFolder. The lines marked to run here are then shown
// through the library.
void expectManifest(ModuleKind kind, const std::vector<ExpectedLine>& expected, db::Connection& main, db::Connection& second,
                    const SystemRecord& rec)
{
    const auto manifest = LoadModuleManifest(kind);
    // An ASSERT here ends only this helper; the calling test goes on with its later checks.
    ASSERT_TRUE(manifest) << qPrintable(manifest.message);
    EXPECT_EQ(manifest.value->interfaceVersion, kModuleInterfaceVersion);
    ASSERT_EQ(manifest.value->count, int(expected.size()));
    for (const ExpectedLine& e : expected) {
        SCOPED_TRACE(e.entry);
        // Lookup by exact entry name; a null result means the manifest has no such line.
        const ManifestLine* line = manifest.value->find(QLatin1String(e.entry));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->copyBack, e.copyBack);
        EXPECT_EQ(QLatin1String(line->caption), QLatin1String(e.caption));
        EXPECT_EQ(line->helpTopic, e.helpTopic);
        EXPECT_TRUE(QFileInfo(QDir(rec.ProgramFolder).filePath(QStringLiteral("help/%1.html").arg(e.helpTopic))).isFile());
        if (!e.runHere)
            continue;
        // The screen shows with the line's caption, and its Help opens the line's topic.
        SystemRecord r = rec;
        r.ScreenKey1 = QStringLiteral("K");
        const AfterCall seen = runNoting(kind, e.entry, main, second, r);
        ASSERT_TRUE(seen.shown);
        EXPECT_EQ(seen.caption, QLatin1String(e.caption));
        EXPECT_EQ(seen.helpTopics, QList<int>{e.helpTopic});
        EXPECT_EQ(seen.helpFolder, QDir(rec.ProgramFolder).filePath(QStringLiteral("help")));
        // The key stays "K" even for lines that copy back, because the driver only reads the
        // window and the screen leaves the key unchanged when merely shown.
        EXPECT_EQ(r.ScreenKey1, QStringLiteral("K"));
    }
}

TEST_P(ModuleRunnerTest, TheMaintenanceLibrarysManifestGivesItsScreensTheirCaptionsAndHelp)
{
    // Ten lines. The three marked false need data of their own, so only their manifest fields are
    // checked here.
    expectManifest(ModuleKind::Maintenance,
                   {{"OriginsScreen", "Origins", 65},
                    {"CarriersScreen", "Carriers", 70},
                    {"ConsScreen", "Consignees", 80},
                    // modules_lookup_user_test runs these
                    {"LookUpMaintScreen", "Look Up Maintenance", 90, CopyBack::No, false},
                    {"PasswordScreen", "FormPassword", 140, CopyBack::No, false},
                    {"PreferencesScreen", "Halvern Preferences", 160, CopyBack::Yes, false},
                    {"SecurityScreen", "Security", 130},
                    {"PredefinedCarrierInfoScreen", "Predefined Carrier Information", 250, CopyBack::Yes},
                    {"CheckForUpdatesScreen", "Halvern Check For Updates", 170, CopyBack::Yes},
                    {"DefaultsMenu", "Default Values", 50, CopyBack::Yes}},
                   conn(), *second, rec);
    const auto manifest = LoadModuleManifest(ModuleKind::Maintenance);
    ASSERT_TRUE(manifest);
    // Lookup compares names with case, so the lower-case spelling finds nothing.
    EXPECT_EQ(manifest.value->find(QStringLiteral("originsscreen")), nullptr);   // names compare with case
    EXPECT_TRUE(msgs.shown.empty());
}

TEST_P(ModuleRunnerTest, TheInventoryLibrarysManifestGivesItsScreensTheirCaptionsAndHelp)
{
    // Six lines; PushToBOLScreen is only checked in the manifest, and two lines share the
    // inventory topic 280 with the list window.
    expectManifest(ModuleKind::Inventory,
                   {
                       // ---- the list window and the push onto a bill
                       {"InventoryList", "Halvern Inventory", 280, CopyBack::Yes},
                       {"PushToBOLScreen", "Push Inventory to BOL", 280, CopyBack::Yes, false},
                       // ---- receipts, suppliers, locations and the purge
                       {"AddInventoryScreen", "Halvern Add Inventory", 280},
                       {"SuppliersScreen", "Halvern Inventory Suppliers", 300, CopyBack::Yes},
                       {"LocationsScreen", "Halvern Inventory Locations", 290, CopyBack::Yes},
                       {"PurgeInventoryScreen", "Halvern Purge Old Inventory Records", 280},
                   },
                   conn(), *second, rec);
    // On failure, every shown message is printed one per line to show what went wrong.
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'\n'));
}

TEST_P(ModuleRunnerTest, ALibraryOfAnotherVersionOrWithoutManifestIsRefused)
{
    struct Case {
        const char* folder;
        QString reason;
    };
    // A library built for the next interface version, and one with no manifest at all; each is
    // refused with its own reason.
    const Case cases[] = {
        {"other-version", QStringLiteral("it was built for module interface version %1, this program needs version %2")
                              .arg(kModuleInterfaceVersion + 1)
                              .arg(kModuleInterfaceVersion)},
        {"no-manifest", QStringLiteral("it is not a module library of this program (it has no manifest)")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.folder);
        // The folder holds a reports library of that kind, so the file exists and the refusal
        // comes from its manifest, not from a missing file.
        SetModuleFolder(QStringLiteral(HV_TEST_MODULES_DIR "/") + QLatin1String(k.folder));
        const QString path = ModuleLibraryPath(ModuleKind::Reports);
        ASSERT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
        // The expected text is built by LoadFailureText with code 0 from the loader-style prefix
        // and the reason, so a refusal reads like any other load failure.
        const QString expected = LoadFailureText(QStringLiteral("Cannot load library ") + path + QStringLiteral(": ") + k.reason, 0);
        msgs.clear();
        const SystemRecord before = rec;
        hvtest::ModalDriver driver([](QDialog*) {});
        // The library exports PlainScreen, but it is never called.
        EXPECT_FALSE(RunModule(ModuleKind::Reports, QStringLiteral("PlainScreen"), conn(), *second, rec));
        // PlainScreen is exported, yet no window came up: the refusal happens before any entry
        // point is called.
        EXPECT_FALSE(driver.ran());
        EXPECT_EQ(msgs.texts(), QStringList{expected});
        ASSERT_EQ(msgs.shown.size(), 1u);
        EXPECT_EQ(msgs.shown[0].kind, MsgKind::Error);
        EXPECT_EQ(msgs.shown[0].buttons, MsgButtons::Ok);
        EXPECT_TRUE(before.ScreenKey1 == rec.ScreenKey1 && before.ReportFolder == rec.ReportFolder);
        // Loading only the manifest fails the same way. Its message is the full text shown above,
        // and its detail is the bare reason.
        const auto manifest = LoadModuleManifest(ModuleKind::Reports);
        EXPECT_FALSE(manifest);
        EXPECT_EQ(manifest.message, expected);
        EXPECT_EQ(manifest.detail, k.reason);
    }
}

TEST_P(ModuleRunnerTest, OnlyWhatTheManifestListsIsAnEntryPoint)
{
    struct Case {
        const char* folder;   // empty: the program folder
        ModuleKind kind;
        const char* entry;
    };
    // An entry exported but listed in no manifest line, one that does not exist, and wrong-case
    // names are all refused. The refusal happens both in the test library and in the real
    // maintenance library.
    const Case cases[] = {
        {"current", ModuleKind::Reports, "UnlistedScreen"},   // exported, but in no line
        {"current", ModuleKind::Reports, "NoSuchScreen"},
        {"current", ModuleKind::Reports, "plainscreen"},
        {"", ModuleKind::Maintenance, "NoSuchScreen"},         // the real library
        {"", ModuleKind::Maintenance, "originsscreen"},        // names compare with case
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        // An empty folder string selects the program folder, so the last two cases use the
        // installed maintenance library.
        SetModuleFolder(*k.folder ? QStringLiteral(HV_TEST_MODULES_DIR "/") + QLatin1String(k.folder) : QString());
        msgs.clear();
        const SystemRecord before = rec;
        hvtest::ModalDriver driver([](QDialog*) {});
        EXPECT_FALSE(RunModule(k.kind, QLatin1String(k.entry), conn(), *second, rec));
        EXPECT_FALSE(driver.ran());
        // Every case gets the same "Cannot get procedure address" text naming the entry, whether
        // the entry is unlisted, absent or spelled in the wrong case.
        EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Unable to load DLL. (Cannot get procedure address for ")
                                            + QLatin1String(k.entry) + QStringLiteral(") Please contact support.")});
        EXPECT_TRUE(before.ScreenKey1 == rec.ScreenKey1 && before.ReportFolder == rec.ReportFolder);
    }
}

TEST_P(ModuleRunnerTest, OpenTransactionsOnBothConnectionsAreRolledBackOnEntry)
{
    // Two databases, so that both connections can hold a write transaction at once.
    hvtest::TestDatabase otherDb(backend());
    // A connection to a second test database, so its write transaction does not contend with the
    // one on conn().
    auto other = otherDb.connect(QStringLiteral("second"));
    ASSERT_TRUE(other->exec(QStringLiteral("CREATE TABLE T (A INTEGER)")));
    // Both connections now hold an open transaction with an uncommitted row, as a caller might
    // leave them.
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {QStringLiteral("UNCOMMIT")}));
    ASSERT_TRUE(other->begin());
    ASSERT_TRUE(other->exec(QStringLiteral("INSERT INTO T (A) VALUES (?)"), {1}));
    FakeScreen::shown = false;
    // FakeScreen notes whether each connection was still in a transaction when it was shown.
    RunEntryPoint(CopyBack::No, conn(), *other, rec,
                  [](db::Connection& m, db::Connection& s, SystemRecord& own) { return std::make_unique<FakeScreen>(m, s, own); });
    ASSERT_TRUE(FakeScreen::shown);
    // Both were out of a transaction before the screen appeared.
    EXPECT_FALSE(FakeScreen::mainInTransaction);
    EXPECT_FALSE(FakeScreen::secondInTransaction);
    // The uncommitted rows are gone, so the open transactions were rolled back, not committed.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Origins WHERE OrNo = ?"), {QStringLiteral("UNCOMMIT")}).toInt(), 0);
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);

    // The same through the library: the origins screen never continues its caller's transaction.
    ASSERT_TRUE(conn().begin());
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Origins (OrNo) VALUES (?)"), {QStringLiteral("UNCOMMIT")}));
    bool inTransaction = true;
    // The handler reads the main connection's state while the origins window is up.
    hvtest::ModalDriver driver([&](QDialog*) { inTransaction = conn().inTransaction(); });
    EXPECT_TRUE(RunModule(ModuleKind::Maintenance, QStringLiteral("OriginsScreen"), conn(), *second, rec));
    EXPECT_TRUE(driver.ran());
    EXPECT_FALSE(inTransaction);
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Origins WHERE OrNo = ?"), {QStringLiteral("UNCOMMIT")}).toInt(), 0);
}

TEST_P(ModuleRunnerTest, TwoCallsInARowFindNoStateLeft)
{
    // The origins screen should open positioned on O2, the key passed in the record.
    rec.ScreenKey1 = QStringLiteral("O2");
    struct Seen {
        QString caption;
        QString sortColumn;
        QString currentKey;
        QString name;
        bool saveEnabled = true;
    };
    // Reads the caption, the grid's sort column and current key, the name field and the Save
    // command. If any control is missing, the fields stay empty and saveEnabled stays true, so the
    // checks below fail.
    auto look = [](QDialog* w) {
        Seen s;
        s.caption = w->windowTitle();
        auto* grid = w->findChild<ui::DataGrid*>(QStringLiteral("DBGOrigins"));
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("EFOrName"));
        auto* save = w->findChild<QAction*>(QStringLiteral("SBSave"));
        if (grid && name && save) {
            s.sortColumn = grid->sortColumn();
            s.currentKey = grid->currentKey();
            s.name = name->text();
            s.saveEnabled = save->isEnabled();
        }
        return s;
    };
    // Named second1 because the fixture already has a member named second.
    Seen first, second1;
    {
        // The first call sorts by name, moves to row 0 and types an unsaved name. It then answers
        // No to the save prompt before closing, so the edit is dropped.
        hvtest::ModalDriver driver([&](QDialog* w) {
            first = look(w);
            auto* grid = w->findChild<ui::DataGrid*>(QStringLiteral("DBGOrigins"));
            ASSERT_TRUE(grid);
            emit grid->titleClicked(QStringLiteral("OrName"));
            grid->setCurrentRow(0);
            auto* name = w->findChild<QLineEdit*>(QStringLiteral("EFOrName"));
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Unsaved"));
            // The answer is queued before close(), since the prompt comes up during the close.
            msgs.answer(MsgAnswer::No);
            w->close();
            EXPECT_FALSE(w->isVisible());
        });
        EXPECT_TRUE(RunModule(ModuleKind::Maintenance, QStringLiteral("OriginsScreen"), conn(), *second, rec));
        EXPECT_TRUE(driver.ran());
    }
    // Exactly one prompt was shown, and it came from the close.
    EXPECT_EQ(msgs.texts(), QStringList{QStringLiteral("Save Your Changes?")});
    {
        hvtest::ModalDriver driver([&](QDialog* w) { second1 = look(w); });
        EXPECT_TRUE(RunModule(ModuleKind::Maintenance, QStringLiteral("OriginsScreen"), conn(), *second, rec));
        EXPECT_TRUE(driver.ran());
    }
    EXPECT_EQ(first.caption, QStringLiteral("Origins"));
    // Both calls show the same state: sorted by number, on O2, name "Origin Two" and nothing to
    // save. The first call's sort, row and typing left nothing behind.
    for (const Seen& s : {first, second1}) {
        EXPECT_EQ(s.sortColumn, QStringLiteral("OrNo"));
        EXPECT_EQ(s.currentKey, QStringLiteral("O2"));
        EXPECT_EQ(s.name, QStringLiteral("Origin Two"));
        EXPECT_FALSE(s.saveEnabled);
    }
    // Answering No kept the typed name out of the database.
    EXPECT_EQ(conn().scalar(QStringLiteral("SELECT COUNT(*) FROM Origins WHERE OrName = ?"), {QStringLiteral("Unsaved")}).toInt(), 0);
}

TEST_P(ModuleRunnerTest, TheReportsLibrarysManifestGivesItsWindowItsCaptionAndHelp)
{
    // The reports window works as "$NOUSERID" for "$SYS".
    ASSERT_TRUE(conn().exec(QStringLiteral("INSERT INTO Users (User_ID) VALUES (?)"), {QStringLiteral("$NOUSERID")}));
    const auto manifest = LoadModuleManifest(ModuleKind::Reports);
    ASSERT_TRUE(manifest) << qPrintable(manifest.message);
    EXPECT_EQ(manifest.value->interfaceVersion, kModuleInterfaceVersion);
    // The reports library's manifest has a single line, for ReportMenu.
    ASSERT_EQ(manifest.value->count, 1);
    const ManifestLine* line = manifest.value->find(QStringLiteral("ReportMenu"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->copyBack, CopyBack::No);
    EXPECT_EQ(QLatin1String(line->caption), QLatin1String("Halvern Reports"));
    EXPECT_EQ(line->helpTopic, 120);
    SystemRecord r = rec;
    r.ScreenKey1 = QStringLiteral("K");
    const AfterCall seen = runNoting(ModuleKind::Reports, "ReportMenu", conn(), *second, r);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.caption, QStringLiteral("Halvern Reports"));
    EXPECT_EQ(seen.helpTopics, QList<int>{120});
    EXPECT_EQ(seen.helpFolder, QDir(rec.ProgramFolder).filePath(QStringLiteral("help")));
    EXPECT_EQ(r.ScreenKey1, QStringLiteral("K"));
    // As in the maintenance manifest, lower case does not find the line.
    EXPECT_EQ(manifest.value->find(QStringLiteral("reportmenu")), nullptr);
    EXPECT_TRUE(msgs.shown.empty()) << qPrintable(msgs.texts().join(u'|'));
}

// Instantiates the TEST_P tests above; each reads its database backend through backend().
HV_BOTH_BACKENDS(ModuleRunnerTest);

} // namespace
