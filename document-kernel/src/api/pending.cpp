// Operations whose code lands with later work: each answers "not supported".
#include "api/KernelObjects.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"
#include "zem/QuirPage.h"
#include "zem/ZemEPub.h"
#include "zem/ZemTextRenderer.h"

namespace zem {

int32_t RegisterFontFace(const FontFaceRecord&) { return ZEM_E_PENDING; }

}  // namespace zem
