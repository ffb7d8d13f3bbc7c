#pragma once
// Pieces shared by the message writer and the SMTP transfer; not part of the library's interface.
#include <QByteArray>
#include <QString>

namespace hv::mail {

// Checks one e-mail address (surrounding blanks are ignored); `what` names it in the answer
// ("recipient's e-mail address"). On success answers empty and gives the address as sent: ASCII,
// an international domain in its ACE form.
QString checkAddress(const QString& address, const QString& what, QByteArray* ascii = nullptr);
// The host part of an smtp:// address: ACE form, IPv6 literals in brackets.
QByteArray hostForUrl(const QString& host);

} // namespace hv::mail
