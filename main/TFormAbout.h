#pragma once
// Help, "About": the product title, the data version, the web address as a link and the
// copyright line on a picture, in a window without a border.
#include "SystemRecord.h"

#include <QDialog>
#include <functional>

class QLabel;
class QToolButton;

namespace hv::mainprog {

class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(const SystemRecord& rec, QWidget* parent = nullptr);

    static QString WebAddress();
    static QString CopyrightLine();
    // "" when the data version is the program's own version, else "(Release <program version>)".
    static QString ReleaseText(const QString& dataVersion);

    // Opens a link through the desktop (replaceable for tests).
    void setLauncher(std::function<bool(const QString&)> launcher) { launcher_ = std::move(launcher); }

public slots:
    void LblURLClick();
    void SBCloseClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* fcLabel1 = nullptr;
    QLabel* LblVerHdr = nullptr;
    QLabel* LblVersion = nullptr;
    QLabel* LblRealVersion = nullptr;
    QLabel* LblWebHdr = nullptr;
    QLabel* LblURL = nullptr;
    QLabel* LblCopyright = nullptr;
    QToolButton* SBClose = nullptr;
    std::function<bool(const QString&)> launcher_;
};

// Shows the About window modally and frees it when it closes.
void ShowAboutForm(const SystemRecord& rec, QWidget* parent = nullptr);

} // namespace hv::mainprog
