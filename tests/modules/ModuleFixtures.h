#pragma once
// Shared pieces of the module tests: a small database of origins, carriers, consignees, bills,
// predefined carrier information and defaults, and a driver for modal windows.
#include "DbTest.h"
#include "SchemaSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace hvtest {

// Origins O1 (bills B1 and B2, predefined P1), O2 (predefined P2 only), O3 (the default third
// party freight origin only), O4 (nothing); carriers C1 (bills, P1), C2 (P2 only), C3; consignees
// K1 (bills, P1), K2 (P2 only), K3. Bill B1 also names O1 as its remit-to origin.
inline void insertMasterFixture(hv::db::Connection& c)
{
    auto exec = [&c](const char* sql, const QVariantList& params) {
        ASSERT_TRUE(c.exec(QString::fromLatin1(sql), params)) << sql << ": " << qPrintable(c.lastError());
    };
    for (const auto& [no, name] : {std::pair{"O1", "Origin One"}, {"O2", "Origin Two"}, {"O3", "Origin Three"}, {"O4", "Origin Four"}})
        exec("INSERT INTO Origins (OrNo, OrName, OrCity) VALUES (?, ?, ?)", {no, name, "Springfield"});
    for (const auto& [no, name] : {std::pair{"C1", "Carrier One"}, {"C2", "Carrier Two"}, {"C3", "Carrier Three"}})
        exec("INSERT INTO Carriers (CaNo, CaName) VALUES (?, ?)", {no, name});
    for (const auto& [no, name] : {std::pair{"K1", "Consignee One"}, {"K2", "Consignee Two"}, {"K3", "Consignee Three"}})
        exec("INSERT INTO Cons (CoNo, CoName, CoFreightPrepaid) VALUES (?, ?, ?)", {no, name, 1});
    exec("INSERT INTO Lading (LaNo, LaOrNo, LaCaNo, LaCoNo, LaRemitToOrNo) VALUES (?, ?, ?, ?, ?)", {"B2", "O1", "C1", "K1", "O4"});
    exec("INSERT INTO Lading (LaNo, LaOrNo, LaCaNo, LaCoNo, LaRemitToOrNo) VALUES (?, ?, ?, ?, ?)", {"B1", "O1", "C1", "K1", "O1"});
    exec("INSERT INTO CarInfoPD (CFPDNo, CFPDInvDefOrNo, CFPDInvDefCaNo, CFPDInvDefCoNo) VALUES (?, ?, ?, ?)", {"P1", "O1", "C1", "K1"});
    exec("INSERT INTO CarInfoPD (CFPDNo, CFPDInvDefOrNo, CFPDInvDefCaNo, CFPDInvDefCoNo) VALUES (?, ?, ?, ?)", {"P2", "O2", "C2", "K2"});
    exec("INSERT INTO Defaults (DefNoPrefix, DefNo, DefSecurity, DefLaRemitToOrNo) VALUES (?, ?, ?, ?)", {"0614141", 1, 0, "O3"});
}

// Runs `f` on the modal window that the code under test shows next, then closes that window if
// `f` left it open (without the close question). Destroying the driver cancels it.
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QDialog*)> f) : f_(std::move(f))
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (++tries_ < 200)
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
    QTimer timer_;
    bool ran_ = false;
    int tries_ = 0;
};

} // namespace hvtest
