#pragma once
// The objects the ZEM_ exports hand out and take back. Callers have checked the initialisation count.
#include <cstdint>

#include "zem/ZEMKernel.h"

namespace zem {

int32_t CreateQuirFile(IQuirFile** file);
int32_t DestroyQuirFile(IQuirFile* file);
int32_t CreateTextRenderer(IQuirDocument* document, IZemTextRenderer** renderer);
int32_t DestroyTextRenderer(IZemTextRenderer* renderer);
int32_t CreateEPubHelper(IQuirDocument* document, IZemEPubHelper** helper);
int32_t DestroyEPubHelper(IZemEPubHelper* helper);
int32_t RegisterFontFace(const FontFaceRecord& face);

}  // namespace zem
