#pragma once
// The record that a program keeps for its whole run and hands to every module by reference.
#include <QString>
#include <array>
#include <cstdint>

namespace hv {

// Text that holds at most N characters: assigning a longer text keeps its first N.
template <int N>
class FixedText {
public:
    static constexpr int width = N;
    FixedText() = default;
    FixedText(const QString& s) : v_(s.left(N)) {}
    FixedText(const char* s) : v_(QString::fromLatin1(s).left(N)) {}
    FixedText& operator=(const QString& s) { v_ = s.left(N); return *this; }
    const QString& str() const { return v_; }
    operator const QString&() const { return v_; }
    bool isEmpty() const { return v_.isEmpty(); }
    void clear() { v_.clear(); }
    bool operator==(const FixedText& o) const { return v_ == o.v_; }
    bool operator==(const QString& o) const { return v_ == o; }

private:
    QString v_;
};

// Access letters: 'E' edit, 'V' view only, 'S' no access.
struct UserRights {
    bool SecuritySwitch = false;
    char Bill = 'S';
    char Defaults = 'S';
    char Origins = 'S';
    char Carriers = 'S';
    char Cons = 'S';
    char LookUps = 'S';
    char SecurityPage = 'S';
    bool ImportExport = false;
    bool Reports = false;
    char CarInfoPD = 'S';
    bool Inventory = false;

    // What the system user gets when security is off: everything.
    static UserRights all()
    {
        UserRights r;
        r.SecuritySwitch = true;
        r.Bill = r.Defaults = r.Origins = r.Carriers = r.Cons = r.LookUps = r.SecurityPage = r.CarInfoPD = 'E';
        r.ImportExport = r.Reports = r.Inventory = true;
        return r;
    }
    bool operator==(const UserRights&) const = default;
};

enum class ReportZoomMode : int32_t { Percent100 = 0, PageWidth = 1, WholePage = 2, ReportDefault = 3 };

struct SystemRecord {
    bool Connected = false;
    int32_t PrinterIndex = -1;                  // the printer chosen in the printer set-up, else the current one
    std::array<FixedText<17>, 10> RecentBOLs;   // newest first
    QString ProgramFolder;                      // whole path; folders are never cut
    QString ReportFolder;                       // whole path
    FixedText<25> DatabaseName;
    FixedText<50> ServerName;
    FixedText<25> Password;                     // plain while in memory
    FixedText<25> SqlUserID;
    FixedText<10> UserID;                       // "$SYS" when security is off
    FixedText<10> DataVersion;
    FixedText<30> ScreenKey1;
    FixedText<30> ScreenKey2;
    long double ScreenNumber = 0;
    UserRights Rights;
    int32_t PrintStyle = 0;                     // 0 normal, 1 no customer section
    int32_t ReportZoom = 0;                     // ReportZoomMode
    QString PrinterName;                        // the chosen printer by name, for this run
    QString SettingsFolder;                     // where the connection settings file was found
};

} // namespace hv
