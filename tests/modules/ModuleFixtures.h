#pragma once
// Shared pieces of the module tests: a small database of origins, carriers, consignees, bills,
// predefined carrier information and defaults, and a driver for modal windows.
#include "DbTest.h"
#include "MasterRows.h"
#include "SchemaSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace hvtest {

// Origins O1 (bills B1 and B2, predefined P1), O2 (predefined P2 only), O3 (the default third
// party freight origin only), O4 (nothing); carriers C1 (bills, P1), C2 (P2 only), C3; consignees
// K1 (bills, P1), K2 (P2 only), K3. Bill B1 also names O1 as its remit-to origin.
inline QList<SeedRow> moduleMasterRows()
{
    const auto lading = [](const char* no, const char* orNo, const char* caNo, const char* coNo, const char* remitTo) {
        return seedRow(QStringLiteral("Lading"), {{QStringLiteral("LaNo"), no}, {QStringLiteral("LaOrNo"), orNo},
                                                  {QStringLiteral("LaCaNo"), caNo}, {QStringLiteral("LaCoNo"), coNo},
                                                  {QStringLiteral("LaRemitToOrNo"), remitTo}});
    };
    const auto predefined = [](const char* no, const char* orNo, const char* caNo, const char* coNo) {
        return seedRow(QStringLiteral("CarInfoPD"), {{QStringLiteral("CFPDNo"), no}, {QStringLiteral("CFPDInvDefOrNo"), orNo},
                                                     {QStringLiteral("CFPDInvDefCaNo"), caNo}, {QStringLiteral("CFPDInvDefCoNo"), coNo}});
    };
    QList<SeedRow> rows;
    for (const auto& [no, name] : {std::pair{"O1", "Origin One"}, {"O2", "Origin Two"}, {"O3", "Origin Three"}, {"O4", "Origin Four"}})
        rows << originRow(QString::fromLatin1(no), {{QStringLiteral("OrName"), name}, {QStringLiteral("OrCity"), "Springfield"}});
    for (const auto& [no, name] : {std::pair{"C1", "Carrier One"}, {"C2", "Carrier Two"}, {"C3", "Carrier Three"}})
        rows << carrierRow(QString::fromLatin1(no), {{QStringLiteral("CaName"), name}});
    for (const auto& [no, name] : {std::pair{"K1", "Consignee One"}, {"K2", "Consignee Two"}, {"K3", "Consignee Three"}})
        rows << consigneeRow(QString::fromLatin1(no), {{QStringLiteral("CoName"), name}, {QStringLiteral("CoFreightPrepaid"), 1}});
    rows << lading("B2", "O1", "C1", "K1", "O4") << lading("B1", "O1", "C1", "K1", "O1");
    rows << predefined("P1", "O1", "C1", "K1") << predefined("P2", "O2", "C2", "K2");
    rows << defaultsRow({{QStringLiteral("DefNoPrefix"), "0614141"}, {QStringLiteral("DefNo"), 1}, {QStringLiteral("DefSecurity"), 0},
                         {QStringLiteral("DefLaRemitToOrNo"), "O3"}});
    return rows;
}

inline void insertMasterFixture(hv::db::Connection& c)
{
    QString err;
    ASSERT_TRUE(insertRows(c, moduleMasterRows(), &err)) << qPrintable(err);
}

// Runs `f` on the modal window that the code under test shows next (not the one that was open
// when the driver was made: a driver made inside another's `f` waits for the window opened from
// it), then closes that window if `f` left it open (without the close question). Destroying the
// driver cancels it; it gives up after ten seconds.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QDialog*)> f) : f_(std::move(f)), under_(QApplication::activeModalWidget())
    {
        waited_.start();
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog == under_) {
                if (waited_.elapsed() < 10000)
                    timer_.start(5);
                return;
            }
            ran_ = true;
            QPointer<QDialog> guard(dialog);
            f_(dialog);
            if (guard && guard->isVisible())
                guard->done(QDialog::Rejected);
        });
        timer_.start();
    }
    bool ran() const { return ran_; }

private:
    std::function<void(QDialog*)> f_;
    QPointer<QWidget> under_;
    QElapsedTimer waited_;
    QTimer timer_;
    bool ran_ = false;
};

} // namespace hvtest
