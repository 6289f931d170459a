#pragma once
// The kernel-wide information callback (HUL_SetInformationCallbackFunc):
// code 3 from the shading builders, 4 for a blend mode other than Normal.
#include <cstdint>

using HULInformationCallback = void (*)(int code);

void PdfSetInformationCallback(HULInformationCallback callback);
// Calls the callback when one is set.
void PdfReportInformation(int32_t code);
