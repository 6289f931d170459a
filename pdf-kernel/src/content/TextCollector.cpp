// Line building and merging of the page text collector: still to come; the
// operations accept their calls and keep nothing.
#include "content/TextCollector.h"

CSLTextCollector::~CSLTextCollector() { Clear(); }

void CSLTextCollector::BeginRun(CSLState*, CSLTextObject*) {}

void CSLTextCollector::AddGlyphs(CSLState*, double, double, double, double, double, double, const int32_t*,
                                 int32_t) {}

void CSLTextCollector::EndRun() {}

void CSLTextCollector::Clear() {}

void CSLTextCollector::Finish() {}
