#include "TFormAbout.h"
#include "Product.h"

#include "MainSession.h"
#include "TextRoutines.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace hv::mainprog {

namespace {

constexpr int kShowMaximized = 3;

// The transparent background lets the painted picture show behind the white text.
QLabel* label(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return l;
}

} // namespace

QString TFormAbout::WebAddress()
{
    return QStringLiteral("https://www.halvern.example/");
}

QString TFormAbout::CopyrightLine()
{
    return hv::CopyrightLine();
}

QString TFormAbout::ReleaseText(const QString& dataVersion)
{
    const QString program = QString::fromLatin1(kProgramVersion);
    // For example, when the data version equals the program version the label stays empty;
    // otherwise "(Release <program version>)" appears beside the data version.
    return dataVersion == program ? QString() : QStringLiteral("(Release ") + program + u')';
}

TFormAbout::TFormAbout(const SystemRecord& rec, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TFormAbout"));
    setWindowTitle(QStringLiteral("About Halvern SQL (tm)"));
    // The fixed size keeps the picture's proportional geometry stable.
    setFixedSize(480, 300);

    // The folder is copied into the lambda, so the launcher no longer needs rec after the
    // constructor returns.
    const QString programFolder = rec.ProgramFolder;
    launcher_ = [this, programFolder](const QString& link) {
        return LaunchProgram(this, link, {}, programFolder, kShowMaximized);
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 10, 10, 16);
    outer->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    SBClose = new QToolButton(this);
    SBClose->setObjectName(QStringLiteral("SBClose"));
    SBClose->setText(QStringLiteral("X"));
    SBClose->setToolTip(QStringLiteral("Close about"));
    SBClose->setStatusTip(QStringLiteral("Close about"));
    SBClose->setAutoRaise(true);
    SBClose->setStyleSheet(QStringLiteral("QToolButton { color: white; font-weight: bold; background: transparent; "
                                          "border: 1px solid rgba(255,255,255,90); padding: 2px 7px; }"
                                          "QToolButton:hover { background: rgba(255,255,255,40); }"));
    connect(SBClose, &QToolButton::clicked, this, &TFormAbout::SBCloseClick);
    top->addWidget(SBClose);
    outer->addLayout(top);

    fcLabel1 = label(this, QStringLiteral("fcLabel1"), QStringLiteral("Halvern SQL (tm)"));
    QFont title(QStringLiteral("serif"));
    title.setStyleHint(QFont::Serif);
    title.setPointSize(30);
    title.setBold(true);
    fcLabel1->setFont(title);
    auto* shadow = new QGraphicsDropShadowEffect(fcLabel1);
    shadow->setOffset(3, 3);
    shadow->setBlurRadius(4);
    shadow->setColor(QColor(0, 0, 0, 170));
    fcLabel1->setGraphicsEffect(shadow);
    outer->addWidget(fcLabel1);
    outer->addSpacing(14);

    auto* g = new QGridLayout;
    g->setHorizontalSpacing(14);
    g->setVerticalSpacing(6);
    LblVerHdr = label(this, QStringLiteral("LblVerHdr"), QStringLiteral("Version"));
    LblVersion = label(this, QStringLiteral("LblVersion"), rec.DataVersion.str());
    LblRealVersion = label(this, QStringLiteral("LblRealVersion"), ReleaseText(rec.DataVersion.str()));
    LblWebHdr = label(this, QStringLiteral("LblWebHdr"), QStringLiteral("Web"));
    LblURL = label(this, QStringLiteral("LblURL"), WebAddress());
    LblURL->setStyleSheet(QStringLiteral("color: #bfe6ff; background: transparent; text-decoration: underline;"));
    LblURL->setCursor(Qt::PointingHandCursor);
    LblURL->setToolTip(WebAddress());
    // A QLabel has no click signal, so the dialog's event filter catches presses on it.
    LblURL->installEventFilter(this);
    QFont bold = LblVerHdr->font();
    bold.setBold(true);
    LblVerHdr->setFont(bold);
    LblWebHdr->setFont(bold);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(10);
    versionRow->addWidget(LblVersion);
    versionRow->addWidget(LblRealVersion);
    versionRow->addStretch(1);
    g->addWidget(LblVerHdr, 0, 0);
    g->addLayout(versionRow, 0, 1);
    g->addWidget(LblWebHdr, 1, 0);
    g->addWidget(LblURL, 1, 1, Qt::AlignLeft);
    g->setColumnStretch(1, 1);
    outer->addLayout(g);
    outer->addStretch(1);

    LblCopyright = label(this, QStringLiteral("LblCopyright"), CopyrightLine());
    LblCopyright->setAlignment(Qt::AlignHCenter);
    LblCopyright->setWordWrap(true);
    QFont small = LblCopyright->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    LblCopyright->setFont(small);
    outer->addWidget(LblCopyright);

    // Centres the dialog on the available area of its screen; with no screen it keeps the position
    // Qt gives it.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TFormAbout::paintEvent(QPaintEvent*)
{
    // The picture: a night-blue sky over a road with its lane marks.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0.0, QColor(16, 42, 84));
    sky.setColorAt(0.62, QColor(34, 92, 140));
    sky.setColorAt(1.0, QColor(20, 58, 96));
    p.fillRect(rect(), sky);
    QPainterPath road;
    const double h = height();
    const double w = width();
    // The road's corners are fractions of the size. At 480 by 300, the top runs from x 264 to
    // 297.6 at y 165, and the base runs from x 144 to 480 along the bottom.
    road.moveTo(w * 0.55, h * 0.55);
    road.lineTo(w * 0.62, h * 0.55);
    road.lineTo(w, h * 0.88);
    road.lineTo(w, h);
    road.lineTo(w * 0.30, h);
    road.closeSubpath();
    p.fillPath(road, QColor(255, 255, 255, 22));
    p.setPen(QPen(QColor(255, 210, 80, 120), 3, Qt::DashLine));
    p.drawLine(QPointF(w * 0.585, h * 0.56), QPointF(w * 0.72, h));
    // A darker band under the copyright line.
    QLinearGradient band(0, h - 64, 0, h);
    band.setColorAt(0.0, QColor(8, 24, 48, 0));
    band.setColorAt(0.35, QColor(8, 24, 48, 190));
    band.setColorAt(1.0, QColor(8, 24, 48, 230));
    p.fillRect(QRectF(0, h - 64, w, 64), band);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Shrinking by one pixel keeps the whole border inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFormAbout::mousePressEvent(QMouseEvent* event)
{
    // A click on the picture closes the window.
    if (event->button() == Qt::LeftButton)
        accept();
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the press there, so it does not also close the dialog.
    if (watched == LblURL && event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            LblURLClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAbout::LblURLClick()
{
    // setLauncher may clear the launcher, and then the click does nothing; the launcher's result
    // is ignored.
    if (launcher_)
        launcher_(WebAddress());
}

void TFormAbout::SBCloseClick()
{
    accept();
}

void ShowAboutForm(const SystemRecord& rec, QWidget* parent)
{
    // Lives on the stack, so it is freed once exec returns.
    TFormAbout form(rec, parent);
    form.exec();
}

} // namespace hv::mainprog
