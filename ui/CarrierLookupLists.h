#pragma once
// The four look-up tables of carrier line values (types, descriptions, NMFC numbers, classes) as
// the carrier line windows' combo boxes list them, and the editable combo over such a list.
#include "db/Connection.h"

#include <QObject>

class QComboBox;
class QWidget;

namespace hv::ui {

class RowsModel;

class CarrierLookupLists : public QObject {
    Q_OBJECT
public:
    explicit CarrierLookupLists(QObject* parent = nullptr);
    // Reads the four tables again (in value order).
    void reload(db::Connection& conn);
    RowsModel* types() const { return types_; }
    RowsModel* descriptions() const { return descriptions_; }
    RowsModel* nmfc() const { return nmfc_; }
    RowsModel* classes() const { return classes_; }

private:
    RowsModel* types_;
    RowsModel* descriptions_;
    RowsModel* nmfc_;
    RowsModel* classes_;
};

// An editable combo over a look-up list: it offers the list and takes any typed value of up to
// `width` characters. With `firstMatch` it completes the typed text with the first value that
// begins with it.
QComboBox* carrierLookupCombo(QWidget* parent, const char* name, RowsModel* list, int width, bool firstMatch);

} // namespace hv::ui
