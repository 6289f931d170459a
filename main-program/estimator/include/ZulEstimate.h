#pragma once
// libZulEstimateTimeAndProgress.so: the job estimator of the main program.
// One engine per job turns the conversion's phases, steps and fractions into
// the fraction done and the remaining seconds (from the time elapsed since
// Start) and reports both to the display callback set through slot 11, as an
// EstimateDisplayRecord carrying the job id of slot 15.
#include "platform/Export.h"
#include "quircore/EstimateSink.h"

struct EstimateDisplayRecord;
// The display callback's type (slot 11 takes it as void*).
using EstimateDisplayFunction = void (*)(EstimateDisplayRecord* record);

extern "C" {
// Both arguments are unused (0); null when out of memory.
DRAVO_EXPORT CZulEstimateEngine* CreateEstimateEngine(int reserved1, int reserved2);
DRAVO_EXPORT void ReleaseEstimateEngine(CZulEstimateEngine* engine);
}
