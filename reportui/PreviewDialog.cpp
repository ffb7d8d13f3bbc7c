/*
 * Shows a laid-out Document one page at a time in a modal dialog, with toolbar commands for print,
 * PDF export, an optional e-mail, zoom and page navigation. The dialog keeps the 1-based current
 * page, the zoom mode (0 to 3) and the derived scale. Every page or zoom change goes through
 * updateScale, which computes screen pixels per point and hands the page and the scale to
 * PageView. PageView renders the page once into a cached image on the next paint. updateControls
 * mirrors page_ into the spin box with its signal blocked, so it does not call setCurrentPage
 * back.
 */
#include "PreviewDialog.h"
#include "PrintDialog.h"

#include "Render.h"

#include "Messages.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::report {

namespace {
// Gray border on every side of the page; the view is the page size plus 2 * Gap in each direction.
constexpr int Gap = 12;   // pixels around the page
}

// Draws the current page at the current scale; keeps the drawn page until either changes.
class PageView : public QWidget {
public:
    // paintEvent fills the whole rectangle first, so Qt need not erase the background before
    // painting.
    explicit PageView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PageView"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // Clearing the cache makes the next paint render again. Example: a 595 x 842 point page at
    // scale 1.5 is 893 x 1263 pixels, so the view is 917 x 1287. A null page leaves only the
    // border, a 24 x 24 view.
    void show(const Page* page, double scale)
    {
        page_ = page;
        scale_ = scale;
        cache_ = QImage();
        const QSizeF s = page ? page->sizePoints() * scale : QSizeF();
        setFixedSize(qRound(s.width()) + 2 * Gap, qRound(s.height()) + 2 * Gap);
        update();
    }

    QSize pageSizePixels() const { return size() - QSize(2 * Gap, 2 * Gap); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!page_)
            return;
        const QSize ps = pageSizePixels();
        const qreal dpr = devicePixelRatioF();
        // The image is built lazily at the screen's device pixel ratio. At ratio 2, an 893 x 1263
        // page area becomes a 1786 x 2526 image that still draws at its logical size.
        if (cache_.isNull()) {
            cache_ = QImage(ps * dpr, QImage::Format_ARGB32_Premultiplied);
            cache_.setDevicePixelRatio(dpr);
            cache_.fill(Qt::white);
            // The image claims 72 dots per inch, so that one point of paper is one pixel before
            // the zoom: renderPage then scales by exactly the view's scale.
            const int dpm = qRound(72.0 / 0.0254);
            cache_.setDotsPerMeterX(dpm);
            cache_.setDotsPerMeterY(dpm);
            QPainter ip(&cache_);
            renderPage(ip, *page_, scale_);
        }
        // The darker rectangle, offset 3 pixels right and down, is drawn before the page, so only
        // a shadow edge shows.
        p.fillRect(QRect(QPoint(Gap + 3, Gap + 3), ps), QColor(0x40, 0x40, 0x40));
        p.drawImage(QPoint(Gap, Gap), cache_);
        p.setPen(Qt::black);
        // The -1 adjustment keeps the frame inside the page area rather than one pixel past it.
        p.drawRect(QRect(QPoint(Gap, Gap), ps).adjusted(0, 0, -1, -1));
    }

private:
    const Page* page_ = nullptr;
    double scale_ = 1;
    QImage cache_;
};

// doc_ and options_ are members held by value, so the dialog keeps its own Document and options
// for its whole life.
PreviewDialog::PreviewDialog(const Document& doc, const PreviewOptions& options, QWidget* parent)
    : QDialog(parent), doc_(doc), options_(options)
{
    setObjectName(QStringLiteral("TFormPreview"));
    setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("Preview") : doc_.title);
    setModal(true);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    top->addLayout(bar);

    auto button = [&](const char* name, const QString& text, const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btnPrint_ = button("BtnPrint", QStringLiteral("Print"), QStringLiteral("Print the report"), QStyle::SP_DialogSaveButton);
    btnPdf_ = button("BtnExportPdf", QStringLiteral("PDF"), QStringLiteral("Export the report to a PDF file"), QStyle::SP_DriveFDIcon);
    btnEmail_ = button("BtnEmail", QStringLiteral("E-mail"), QStringLiteral("E-mail the report"), QStyle::SP_ArrowForward);
    // The button is hidden when no e-mail command is given; email() checks again before calling.
    btnEmail_->setVisible(static_cast<bool>(options_.email));
    bar->addSpacing(12);
    cbZoom_ = new QComboBox(this);
    cbZoom_->setObjectName(QStringLiteral("CBZoom"));
    cbZoom_->addItems({QStringLiteral("100% Magnification"), QStringLiteral("Page Width"), QStringLiteral("Whole Page"),
                       QStringLiteral("Report Default")});
    bar->addWidget(cbZoom_);
    bar->addSpacing(12);
    btnFirst_ = button("BtnFirst", QStringLiteral("First"), QStringLiteral("First page"), QStyle::SP_MediaSkipBackward);
    btnPrior_ = button("BtnPrior", QStringLiteral("Prior"), QStringLiteral("Prior page"), QStyle::SP_MediaSeekBackward);
    efPage_ = new QSpinBox(this);
    efPage_->setObjectName(QStringLiteral("EFPage"));
    // The spin box range is at least 1 to 1, even for a document with no pages, whose label then
    // reads "of 0".
    efPage_->setRange(1, std::max(1, doc_.pageCount()));
    bar->addWidget(efPage_);
    lblPages_ = new QLabel(QStringLiteral("of %1").arg(doc_.pageCount()), this);
    lblPages_->setObjectName(QStringLiteral("LblPages"));
    bar->addWidget(lblPages_);
    btnNext_ = button("BtnNext", QStringLiteral("Next"), QStringLiteral("Next page"), QStyle::SP_MediaSeekForward);
    btnLast_ = button("BtnLast", QStringLiteral("Last"), QStringLiteral("Last page"), QStyle::SP_MediaSkipForward);
    bar->addStretch(1);
    btnClose_ = button("BtnClose", QStringLiteral("Close"), QStringLiteral("Close the preview"), QStyle::SP_DialogCloseButton);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollPage"));
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(scroll_);
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    top->addWidget(scroll_, 1);

    connect(btnPrint_, &QToolButton::clicked, this, &PreviewDialog::print);
    connect(btnPdf_, &QToolButton::clicked, this, &PreviewDialog::exportPdf);
    connect(btnEmail_, &QToolButton::clicked, this, &PreviewDialog::email);
    connect(btnFirst_, &QToolButton::clicked, this, &PreviewDialog::firstPage);
    connect(btnPrior_, &QToolButton::clicked, this, &PreviewDialog::priorPage);
    connect(btnNext_, &QToolButton::clicked, this, &PreviewDialog::nextPage);
    connect(btnLast_, &QToolButton::clicked, this, &PreviewDialog::lastPage);
    connect(btnClose_, &QToolButton::clicked, this, &QDialog::accept);
    connect(efPage_, &QSpinBox::valueChanged, this, &PreviewDialog::setCurrentPage);
    connect(cbZoom_, &QComboBox::currentIndexChanged, this, &PreviewDialog::setZoomMode);

    // Most of the screen: a letter page at page width, or nearly whole, without scrolling sideways.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // The width is capped at 1000 pixels, and the height is 90% of the screen's available
        // height.
        resize(std::min(avail.width(), 1000), avail.height() * 9 / 10);
    } else
        resize(900, 1000);
    // An out-of-range mode from the caller is clamped to the four combo entries. The signal is
    // blocked so the scale is computed once, by the call below, not twice.
    zoomMode_ = std::clamp(options_.zoomMode, 0, 3);
    {
        const QSignalBlocker block(cbZoom_);
        cbZoom_->setCurrentIndex(zoomMode_);
    }
    updateScale();
    updateControls();
}

PreviewDialog::~PreviewDialog() = default;

double PreviewDialog::zoomFactor() const
{
    // Divides by the pixels per point at 100%. At 96 logical DPI that is 1.333, so a scale of 2.0
    // gives a factor of 1.5.
    return scale_ / (logicalDpiX() / 72.0);
}

void PreviewDialog::setCurrentPage(int page)
{
    // Page 0 becomes 1, a page past the end becomes the last page, and with no pages the result is
    // 1.
    page = std::clamp(page, 1, std::max(1, pageCount()));
    // The same page only refreshes the controls and keeps the scroll position.
    if (page == page_ && view_)
        return updateControls();
    page_ = page;
    updateScale();
    updateControls();
    // A new page is shown from its top.
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewDialog::setZoomMode(int mode)
{
    zoomMode_ = std::clamp(mode, 0, 3);
    // When the combo itself called in, the index already matches. When called from code, the combo
    // is updated without re-entering this slot.
    if (cbZoom_->currentIndex() != zoomMode_) {
        const QSignalBlocker block(cbZoom_);
        cbZoom_->setCurrentIndex(zoomMode_);
    }
    updateScale();
}

void PreviewDialog::updateScale()
{
    // With no pages the view is emptied, and scale_ keeps its previous value.
    if (doc_.pages.empty()) {
        view_->show(nullptr, 1);
        return;
    }
    const Page& page = doc_.pages[static_cast<size_t>(page_ - 1)];
    const QSizeF pts = page.sizePoints();
    const double physical = logicalDpiX() / 72.0;
    // Page width reserves room for a vertical scroll bar and both gaps. For example, a 976-pixel
    // viewport, a 16-pixel bar and a 595-point page give 936 / 595 ≈ 1.57. Whole page takes the
    // smaller of the width and height fits, with no bar reserved. The 0.05 floor stops a tiny or
    // negative scale in a very small viewport.
    const QSize vp = scroll_->maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const double widthScale = std::max(0.05, (vp.width() - bar - 2.0 * Gap) / pts.width());
    const double wholeScale = std::max(0.05, std::min((vp.width() - 2.0 * Gap) / pts.width(), (vp.height() - 2.0 * Gap) / pts.height()));
    double s = physical;
    switch (static_cast<ZoomMode>(zoomMode_)) {
    case ZoomMode::Percent100:
        s = physical;
        break;
    case ZoomMode::PageWidth:
        s = widthScale;
        break;
    case ZoomMode::WholePage:
        s = wholeScale;
        break;
    case ZoomMode::ReportDefault:
        switch (doc_.defaultZoom.mode) {
        // The report's percent is relative to physical size: 150% at 96 DPI gives 2.0 pixels per
        // point.
        case DefaultZoom::Mode::Percent: s = physical * doc_.defaultZoom.percent / 100.0; break;
        case DefaultZoom::Mode::PageWidth: s = widthScale; break;
        case DefaultZoom::Mode::WholePage: s = wholeScale; break;
        }
        break;
    }
    scale_ = s;
    view_->show(&page, s);
}

void PreviewDialog::updateControls()
{
    const QSignalBlocker block(efPage_);
    efPage_->setValue(page_);
    btnFirst_->setEnabled(page_ > 1);
    btnPrior_->setEnabled(page_ > 1);
    // On the last page, or when there is at most one page, Next and Last are disabled.
    btnNext_->setEnabled(page_ < pageCount());
    btnLast_->setEnabled(page_ < pageCount());
}

void PreviewDialog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // 100% does not depend on the viewport, while the three other modes fit it, so only they need
    // a new scale on resize.
    if (zoomMode_ != static_cast<int>(ZoomMode::Percent100))
        updateScale();
}

void PreviewDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Layout sizes are settled by the time the dialog shows, so fitted scales computed in the
    // constructor are computed again here.
    updateScale();
}

void PreviewDialog::keyPressEvent(QKeyEvent* e)
{
    // PageDown and PageUp always turn the page, and Ctrl+Home and Ctrl+End jump to the ends. Plain
    // Home and End and all other keys go to QDialog, which also handles Escape.
    switch (e->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_Home:
        if (e->modifiers() & Qt::ControlModifier)
            return firstPage();
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier)
            return lastPage();
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(e);
}

void PreviewDialog::print()
{
    // The copy count is at least 1. The printer name is set only when one is given. Page size and
    // orientation come from the first page.
    QPrinter printer(QPrinter::HighResolution);
    if (!options_.printerName.isEmpty())
        printer.setPrinterName(options_.printerName);
    printer.setCopyCount(std::max(1, options_.copies));
    printer.setDocName(doc_.title);
    if (!doc_.pages.empty()) {
        printer.setPageSize(doc_.pages.front().pageSize);
        printer.setPageOrientation(doc_.pages.front().orientation);
    }
    // A range of 0 to 0 means the whole document unless the dialog picks a range.
    printer.setFromTo(0, 0);
    bool go = false;
    // A caller-supplied dialog replaces the built-in one, and its return value decides whether to
    // print.
    if (options_.printDialog)
        go = options_.printDialog(printer, this);
    else {
        PrintDialog dlg(&printer, this);
        // The page range is limited to the document's pages, and "current page" is not offered.
        dlg.setMinMax(1, std::max(1, pageCount()));
        dlg.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dlg.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        go = dlg.exec() == QDialog::Accepted;
    }
    if (!go)
        return;
    const QString err = printDocument(doc_, printer);
    if (!err.isEmpty())
        hv::showError(err);
}

void PreviewDialog::exportPdf()
{
    FileDialogRequest req;
    req.mode = FileDialogRequest::Mode::Save;
    req.caption = QStringLiteral("Export to PDF");
    req.folder = options_.exportFolder.isEmpty() ? QDir::homePath() : options_.exportFolder;
    QString name = options_.exportFileName;
    if (name.isEmpty())
        name = (doc_.title.isEmpty() ? QStringLiteral("report") : doc_.title) + QStringLiteral(".pdf");
    // Characters that file names cannot hold become underscores: a title "Q1/Q2: sales" gives
    // "Q1_Q2_ sales.pdf".
    for (const QChar c : QStringLiteral("/\\:*?\"<>|"))
        name.replace(c, QLatin1Char('_'));
    req.fileName = name;
    req.filter = QStringLiteral("PDF files (*.pdf)");
    QString path = hv::messages().chooseFile(req);
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    // ".pdf" is added only when the name has no suffix at all; "report.v2" keeps its suffix "v2".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    const QString err = writePdf(doc_, path);
    if (!err.isEmpty())
        hv::showError(err);
}

void PreviewDialog::email()
{
    // The preview is passed as parent, so a dialog the command opens sits over the preview.
    if (options_.email)
        options_.email(doc_, this);
}

int showPreview(const Document& doc, const PreviewOptions& options, QWidget* parent)
{
    PreviewDialog dlg(doc, options, parent);
    dlg.exec();
    // The zoom mode the user left is returned so the caller can pass it into the next preview.
    return dlg.zoomMode();
}

} // namespace hv::report
