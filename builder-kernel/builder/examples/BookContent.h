#pragma once
// What each page of the example book holds; built through the public
// interfaces only.
#include "qob/QOBKernel.h"

// Document-wide settings and information of the example book.
void FillDocument(IQOBDoc* doc, int32_t subset, int32_t version);
// The content of page `number` (from 1).
void FillPage(IQOBDoc* doc, IQOBPage* page, int32_t number, int32_t subset, int32_t version);
