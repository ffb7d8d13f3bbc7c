/*
 * Runs the bill-of-lading print for one bill. CreateBOLPrintFiles refuses when no bill is open or
 * a run is already going. Otherwise it fills BolPrintHooks so RunBolPrint can save the bill,
 * report progress and hand its pages to the print window. Progress goes to the window's
 * MtrProgress bar when it exists, else to the status panel. The busy cursor runs from a successful
 * save until the meter is switched off. billAccess builds the PrintBillAccess the print window
 * receives: the bill's parties as stored in Lading, and accessors for its copy count.
 */
#include "BolPrintCommand.h"

#include "Messages.h"
#include "StatusPanel.h"
#include "TFormLading.h"
#include "TFormPrint.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>

#include <optional>

namespace hv::mainprog {

namespace {

// The bill's parties as saved just before the print, and its copies.
PrintBillAccess billAccess(TFormLading& form, const QString& laNo, const BillCopiesAccess& copies)
{
    MainSession& s = form.session();
    PrintBillAccess a;
    a.laNo = laNo;
    // This is the copy count when Lading has no row for the bill. int32 also falls back to 1 when
    // LaCopies is empty.
    int stored = 1;
    if (const auto rows = s.main.query(QStringLiteral("SELECT LaCoNo, LaCaNo, LaOrNo, LaCopies FROM Lading WHERE LaNo = ?"),
                                       {laNo});
        rows && !rows->empty()) {
        const db::Row r = rows->first();
        a.coNo = r.text(u"LaCoNo");
        a.caNo = r.text(u"LaCaNo");
        a.orNo = r.text(u"LaOrNo");
        stored = r.int32(u"LaCopies", 1);
    }
    // The caller's accessors win. Next, if the form's open bill is the one printed, the window
    // reads and edits LaCopies in its edit buffer, and LadingFieldChanged runs only when setValue
    // reports a change. Otherwise the stored count is returned with no setter.
    if (copies.get) {
        a.copies = copies.get;
        a.setCopies = copies.set;
    } else if (form.bills().isOpen() && form.bills().billNo() == laNo) {
        TFormLading* f = &form;
        a.copies = [f] { return f->bills().value(QStringLiteral("LaCopies")).toInt(); };
        a.setCopies = [f](int n) {
            if (f->bills().setValue(QStringLiteral("LaCopies"), n))
                f->LadingFieldChanged();
        };
    } else {
        a.copies = [stored] { return stored; };
    }
    return a;
}

} // namespace

BolPrintResult CreateBOLPrintFiles(TFormLading& form, const QString& laNo, const std::function<bool()>& saveBill,
                                   BillCopiesAccess copies)
{
    MainSession& s = form.session();
    if (!s.billOpen || laNo.isEmpty())
        return BolPrintResult::NoBill;
    if (BolPrintRunning())
        return BolPrintResult::AlreadyRunning;

    // The meter: the window's MtrProgress when it has one, else the status panel.
    QPointer<QProgressBar> meter = form.findChild<QProgressBar*>(QStringLiteral("MtrProgress"));
    std::optional<ui::BusyCursor> busy;
    int shown = -1;
    // A repeated percentage is skipped. processEvents lets the meter repaint mid-run while keeping
    // user input out of the window.
    const auto progress = [&](int percent) {
        if (percent == shown)
            return;
        shown = percent;
        if (meter) {
            meter->setValue(percent);
            meter->show();
        } else if (form.statusPanel()) {
            form.statusPanel()->displayMessage(QStringLiteral("Creating BOL print files ... %1%").arg(percent), true);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Hides the meter, or clears the status message only if one was shown. It then resets the
    // counter and drops the busy cursor. It runs as progressDone and again after RunBolPrint, so
    // the meter is off however the run ends.
    const auto meterOff = [&] {
        if (meter)
            meter->hide();
        else if (shown >= 0 && form.statusPanel())
            form.statusPanel()->displayMessage(QString(), false);
        shown = -1;
        busy.reset();
    };

    BolPrintContext ctx{s.main, s.second, s.rec.ProgramFolder, s.rec.ReportFolder};
    BolPrintHooks hooks;
    // A null saveBill skips saving, while a false result stops the run. The busy cursor starts
    // only after the save has gone through.
    hooks.saveBill = [&] {
        if (saveBill && !saveBill())
            return false;
        busy.emplace();
        return true;
    };
    hooks.progress = progress;
    hooks.progressDone = meterOff;
    hooks.showPages = [&](const std::vector<BolPrintPage>& pages) {
        TFormPrint& window = PrintWindowOf(form);
        window.setPages(laNo, pages);
        window.ShowPrintForm(billAccess(form, laNo, copies));
        // The run is over: its PDF files go; RunBolPrint drops the page tables.
        window.endRun();
    };
    // On refusal the result comes back unchanged from RunBolPrint.
    const BolPrintResult result = RunBolPrint(ctx, laNo, hooks);
    meterOff();
    return result;
}

} // namespace hv::mainprog
