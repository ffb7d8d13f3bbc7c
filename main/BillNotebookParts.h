#pragma once
// Pieces the bill notebook's page files share (BillNotebook*.cpp only).
#include <QString>

class QFrame;
class QGroupBox;
class QLabel;
class QWidget;

namespace hv::mainprog::billpages {

// A caption right-aligned before its field.
QLabel* caption(QWidget* parent, const QString& text);
QGroupBox* group(QWidget* parent, const QString& title);
// A sunken frame with a grey note, where another part places its controls.
QFrame* placeholder(QWidget* parent, const char* name, const QString& text);

} // namespace hv::mainprog::billpages
