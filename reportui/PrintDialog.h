#pragma once
// The print dialog of the programs: Qt's own, whose output file ("Print to File") is looked at
// through hv::OpenNamedFile before the dialog checks it. Qt's dialog opens that file to see whether
// it may be written, when its Print button is pressed: a FIFO at the name would hold the program
// there for good, a device's driver would see the open. A name that stands for no plain file is
// refused, naming it ('Cannot open file "<file>": it is not a file.'), and the dialog stays open;
// any other name goes on to Qt's own checks (a new file, or the question whether to replace an
// existing one).
#include <QPrintDialog>

namespace hv::report {

class PrintDialog : public QPrintDialog {
    Q_OBJECT
public:
    explicit PrintDialog(QPrinter* printer, QWidget* parent = nullptr);

private:
    void checkOutputFile();
};

} // namespace hv::report
