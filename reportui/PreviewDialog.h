#pragma once
// The modal preview of a laid-out report: page navigation, the four zoom modes, printing with
// the print dialog, export to PDF and, when the caller provides it, an e-mail command.
#include "Document.h"
#include "PreviewOptions.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace hv::report {

class PageView;

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const Document& doc, const PreviewOptions& options, QWidget* parent = nullptr);
    ~PreviewDialog() override;

    int currentPage() const { return page_; }   // 1-based
    int pageCount() const { return doc_.pageCount(); }
    int zoomMode() const { return zoomMode_; }
    // Screen pixels per point of paper at the current zoom.
    double scale() const { return scale_; }
    // The zoom as a factor of the physical size (1.0 = 100%).
    double zoomFactor() const;

public slots:
    void setCurrentPage(int page);
    void setZoomMode(int mode);
    void firstPage() { setCurrentPage(1); }
    void priorPage() { setCurrentPage(page_ - 1); }
    void nextPage() { setCurrentPage(page_ + 1); }
    void lastPage() { setCurrentPage(pageCount()); }
    void print();
    void exportPdf();
    void email();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void updateScale();
    void updateControls();

    Document doc_;
    PreviewOptions options_;
    int page_ = 1;
    int zoomMode_ = 0;
    double scale_ = 1;

    QToolButton* btnPrint_ = nullptr;
    QToolButton* btnPdf_ = nullptr;
    QToolButton* btnEmail_ = nullptr;
    QComboBox* cbZoom_ = nullptr;
    QToolButton* btnFirst_ = nullptr;
    QToolButton* btnPrior_ = nullptr;
    QSpinBox* efPage_ = nullptr;
    QLabel* lblPages_ = nullptr;
    QToolButton* btnNext_ = nullptr;
    QToolButton* btnLast_ = nullptr;
    QToolButton* btnClose_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PageView* view_ = nullptr;
};

// Shows the preview modally. Answers the zoom mode the user left it in.
int showPreview(const Document& doc, const PreviewOptions& options, QWidget* parent = nullptr);

} // namespace hv::report
