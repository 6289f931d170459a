#pragma once
// The rest of the example book's object families: colour space, shadings,
// pattern, function, composite graphic unit, table, video and audio,
// script, outlines and actions, and on the first page an annotation, an
// action and a time line, and the reflow structure with its style table.
// Each is added only where the subset and version allow it. Built through
// the public interfaces only.
#include "qob/QOBKernel.h"

// The document-wide part: public resources, outlines, document actions.
void AddRichResources(IQOBDoc* doc, int32_t subset, int32_t version);
// Page `number` (from 1): the first page gets the page-level families and
// the structure that points at it.
void AddRichPage(IQOBDoc* doc, IQOBPage* page, int32_t number, int32_t subset, int32_t version);
