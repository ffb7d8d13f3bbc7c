#include "BolPrintCommand.h"

#include "Messages.h"
#include "PrinterChoice.h"
#include "ReportRun.h"
#include "StatusPanel.h"
#include "TFormLading.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>

#include <optional>

namespace hv::mainprog {

BolPrintResult CreateBOLPrintFiles(TFormLading& form, const QString& laNo, const std::function<bool()>& saveBill)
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
    hooks.saveBill = [&] {
        if (saveBill && !saveBill())
            return false;
        busy.emplace();
        return true;
    };
    hooks.progress = progress;
    hooks.progressDone = meterOff;
    hooks.showPages = [&](const std::vector<BolPrintPage>& pages) {
        report::Document doc;
        std::optional<ui::BusyCursor> layingOut(std::in_place);
        const QString err = BuildBolDocument(s.second, s.rec.ReportFolder, pages, doc);
        layingOut.reset();
        if (!err.isEmpty()) {
            showError(err);
            return;
        }
        report::RunOptions options;
        options.parent = &form;
        options.title = doc.title;
        options.preview.zoomMode = s.rec.ReportZoom;
        options.print.printerName = PrinterToUse(s.rec);
        int zoom = s.rec.ReportZoom;
        if (const QString e = report::runDocument(QStringLiteral("VIEW"), doc, options, &zoom); !e.isEmpty())
            showError(e);
        s.rec.ReportZoom = zoom;
    };
    const BolPrintResult result = RunBolPrint(ctx, laNo, hooks);
    meterOff();
    return result;
}

} // namespace hv::mainprog
