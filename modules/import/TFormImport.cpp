#include "TFormImport.h"

namespace hv::import {

TFormImport::TFormImport(db::Connection& main, db::Connection& second, SystemRecord& rec, QWidget* parent)
    : ModuleScreen(QStringLiteral("Halvern File Import"), 180, Save | Delete, parent), main_(main), second_(second),
      rec_(rec)
{
    setObjectName(QStringLiteral("FormImport"));
}

TFormImport::~TFormImport() = default;

} // namespace hv::import
