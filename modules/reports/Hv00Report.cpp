// The reports library: its manifest and, generated from it, its exported entry point, which runs
// the reports window under the one entry contract (ModuleEntry.h).
#include "ModuleEntry.h"
#include "TFormReport.h"

// LINE(entry point, form, copies the record back, caption, help topic)
#define HV_REPORT_LINES(LINE) LINE(ReportMenu, hv::reports::TFormReport, No, "Halvern Reports", 120)

HV_MODULE_MANIFEST(HV_REPORT_LINES)
