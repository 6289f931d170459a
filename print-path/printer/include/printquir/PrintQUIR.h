#pragma once
// The document printer: an office document printed through its own host
// application (reached by automation) into the QUIR printer, whose printer
// side writes the book the job settings name; and Word documents merged into
// one before such a print.
//
// Calling order: SetPrinterName and SetPrintInBackGround, then any number of
// MeldDocFile and PrintQUIR calls, one at a time. Before each PrintQUIR the
// caller takes the per-user print lock (printjob::PrintLock), writes the
// job's settings (QUIRPRINTER.ini, DestFile = the output) and keeps the lock
// until PrintQUIR returned: the spreadsheet filters rewrite the settings per
// sheet, and another job's settings must not come between.
#include <cstdint>

#include "platform/Export.h"
#include "printquir/PrintResults.h"

class CZulEstimateEngine;

DRAVO_EXPORT void SetPrinterName(const char16_t* name);
DRAVO_EXPORT void SetPrintInBackGround(int32_t flag);
// Prints source into output (pages first..last where the filter uses them,
// last -1 the end); 0 when output exists and is not empty afterwards.
DRAVO_EXPORT int32_t PrintQUIR(const char16_t* source, const char16_t* output, int32_t first, int32_t last,
                               CZulEstimateEngine* estimator);
// Merges the Word documents paths[0..count-1] into one Word document in the
// private temporary folder, whose path goes to mergedPath (at least 260
// units). 0 merged (also for an empty list or a first path that is not a
// Word document: nothing merged, mergedPath untouched), 501 merged on A4,
// -1 failed (no merged document is left), 20000 another failure.
DRAVO_EXPORT int32_t MeldDocFile(int32_t count, const char16_t* const* paths, char16_t* mergedPath, float pageWidth,
                                 float pageHeight, CZulEstimateEngine* estimator);
