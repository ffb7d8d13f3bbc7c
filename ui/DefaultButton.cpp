#include "DefaultButton.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPushButton>
#include <QVariant>

namespace hv::ui {

namespace {

// The property that marks a button as its window's default button.
constexpr char kDefaultButton[] = "hvDefaultButton";

// A button of one of Qt's own dialogs, or of a window one of them opened.
bool inQtDialog(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (w->inherits("QMessageBox") || w->inherits("QFileDialog") || w->inherits("QAbstractPrintDialog"))
            return true;
    return false;
}

void makePlain(QPushButton* b)
{
    if (b->property(kDefaultButton).toBool() || inQtDialog(b))
        return;
    b->setAutoDefault(false);
    b->setDefault(false);
}

// A button is polished before it can show or take the focus, and made plain there. Two things
// happen as widgets show: a button box makes its first accepting button the default (at its own
// Show), and a dialog makes the first auto-default button its default (once it has shown; a hidden
// button not yet polished counts too). ShowToParent comes after a widget's own Show and its
// children's: the buttons of a box or a window are made plain there, which undoes the box's choice
// and leaves the dialog none to pick.
class PlainPushButtons final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto* b = qobject_cast<QPushButton*>(watched))
                makePlain(b);
        } else if (event->type() == QEvent::ShowToParent && watched->isWidgetType()
                   && (static_cast<QWidget*>(watched)->isWindow() || qobject_cast<QDialogButtonBox*>(watched))) {
            for (QPushButton* b : watched->findChildren<QPushButton*>())
                makePlain(b);
        }
        return false;
    }
};

void installPlainPushButtons()
{
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new PlainPushButtons(app));
}

// Every application of a program that loads the widget kit, from its construction on.
Q_COREAPP_STARTUP_FUNCTION(installPlainPushButtons)

} // namespace

void setDefaultButton(QPushButton* button)
{
    button->setProperty(kDefaultButton, true);
    button->setDefault(true);
}

} // namespace hv::ui
