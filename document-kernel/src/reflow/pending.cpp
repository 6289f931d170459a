// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "reflow/ReflowItems.h"
#include "zem/ZemResult.h"

void CQuirReflowItem::LoadPageResources(CQuirPageContext* page) {}
