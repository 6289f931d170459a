// libPrintQUIR.so: the document printer's area whole; its version script
// leaves the four exports of src/Exports.cpp visible.
#include "printquir/PrintQUIR.h"
