#pragma once
// The page loop of the processing document on a context of any device: the
// page's content at the record's resolution and scales, its top-left corner
// at the record's origin, clipped to the page and on white paper when the
// record asks; through the device's page buffer when `pageBuffer` is set.
// False when the page's content could not be run.
#include "HULRenderDevice.h"
#include "hul/ProcDoc.h"

class CDLPage;

bool HULDrawPage(IHULRenderDevice& device, void* context, CDLPage* page, const HULRenderPageRecord& record,
                 bool pageBuffer);
