// Build tool: writes the blank bar-code picture the program folder ships (BlankBarcode.bmp), a
// white 1-bit bitmap that a bill of lading prints where a bar code is not printed.
#include "Barcode.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.bmp>\n", argv[0]);
        return 2;
    }
    QString error;
    if (!hv::barcode::saveBmp(hv::barcode::blankImage(), QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
