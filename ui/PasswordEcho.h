#pragma once
// Password fields show one "*" for each character typed, whatever the desktop style's own
// masking character is.
#include <QLineEdit>

namespace hv::ui {

inline void showStarsForPassword(QLineEdit* edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(edit->styleSheet() + QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

} // namespace hv::ui
