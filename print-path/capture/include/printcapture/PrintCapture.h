#pragma once
// The entry point of libPrintCapture.so. The printer side calls PrintToQUIR,
// then per printed document NewDocument, the document's Create, BeginJob,
// NewPage and the page's operations, FinalSave and DeleteDocument, and at
// the end Release. One thread at a time per builder.
#include "platform/Export.h"
#include "printcapture/PrnInterfaces.h"

// A started builder (its Init already run; a later Init reports the result);
// null when it cannot be allocated.
DRAVO_EXPORT CPrnBuilder* PrintToQUIR();
