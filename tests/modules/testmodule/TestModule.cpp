// A small module library for the runner's tests, built three ways into three folders, each time
// as "Hv00Report.so":
//   HV_TEST_MODULE_CURRENT        a manifest of this program's version with two lines,
//                                 CopyingScreen (copies the record back) and PlainScreen (does
//                                 not), and UnlistedScreen, exported but in no manifest line;
//   HV_TEST_MODULE_OTHER_VERSION  a manifest of the next interface version;
//   HV_TEST_MODULE_NO_MANIFEST    entry points but no manifest.
// The screen changes its record when shown, under a caption and help topic of its own that the
// manifest's replace.
#include "ModuleEntry.h"
#include "ModuleScreen.h"

namespace {

class TestScreen : public hv::modules::ModuleScreen {
public:
    TestScreen(hv::db::Connection&, hv::db::Connection&, hv::SystemRecord& rec)
        : ModuleScreen(QStringLiteral("Own caption"), 1, 0), rec_(rec)
    {
        setObjectName(QStringLiteral("TestScreen"));
    }

protected:
    void FormActivate() override
    {
        rec_.ReportFolder = QStringLiteral("/reports/changed");
        rec_.ScreenKey1 = QStringLiteral("P7");
        rec_.RecentBOLs[0] = QStringLiteral("00000000000000099");
    }

private:
    hv::SystemRecord& rec_;
};

void runPlain(hv::db::Connection& main, hv::db::Connection& second, hv::SystemRecord& rec)
{
    hv::modules::RunEntryPoint(hv::modules::CopyBack::No, main, second, rec, &hv::modules::makeScreen<TestScreen>);
}

} // namespace

#if defined(HV_TEST_MODULE_CURRENT)

#define HV_TEST_LINES(LINE)                                                 \
    LINE(CopyingScreen, TestScreen, Yes, "Copying Screen", 901)               \
    LINE(PlainScreen, TestScreen, No, "Plain Screen", 902)
HV_MODULE_MANIFEST(HV_TEST_LINES)

HV_MODULE_EXPORT void UnlistedScreen(hv::db::Connection& main, hv::db::Connection& second, hv::SystemRecord& rec)
{
    runPlain(main, second, rec);
}

#elif defined(HV_TEST_MODULE_OTHER_VERSION)

namespace {
const hv::modules::ManifestLine lines[] = {
    {"PlainScreen", &hv::modules::makeScreen<TestScreen>, hv::modules::CopyBack::No, "Plain Screen", 902}};
const hv::modules::ModuleManifest manifest{hv::modules::kModuleInterfaceVersion + 1, lines, 1};
} // namespace

HV_MODULE_EXPORT const hv::modules::ModuleManifest* HvModuleManifest()
{
    return &manifest;
}

HV_MODULE_EXPORT void PlainScreen(hv::db::Connection& main, hv::db::Connection& second, hv::SystemRecord& rec)
{
    runPlain(main, second, rec);
}

#elif defined(HV_TEST_MODULE_NO_MANIFEST)

HV_MODULE_EXPORT void PlainScreen(hv::db::Connection& main, hv::db::Connection& second, hv::SystemRecord& rec)
{
    runPlain(main, second, rec);
}

#endif
