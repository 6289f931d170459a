#pragma once
// The document printer for programs that link it (the workflow layer): the
// work behind the exports of PrintQUIR.h, without the C entry points (whose
// names other libraries of a program may also export).
#include <cstdint>
#include <string>
#include <vector>

class CZulEstimateEngine;

namespace printquir {

// SetPrinterName and SetPrintInBackGround.
void SetPrinterNameText(const char16_t* name);
void SetBackgroundFlag(int32_t flag);
// PrintQUIR and MeldDocFile (mergedPath receives the merged document).
int32_t RunPrintQUIR(const std::u16string& source, const std::u16string& output, int32_t first, int32_t last,
                     CZulEstimateEngine* estimator);
int32_t RunMeldDocFile(const std::vector<std::u16string>& paths, std::u16string& mergedPath, float pageWidth,
                       float pageHeight, CZulEstimateEngine* estimator);
// True when the source's filter (by its extension) prints through Word,
// Excel or PowerPoint, the hosts an office automation provider serves.
bool PrintsThroughOfficeHost(const std::u16string& source);

}  // namespace printquir
