#include "platform/JobThreads.h"

#include <algorithm>

namespace platform {

JobThreads PlanJobThreads(const JobFacts& facts)
{
    JobThreads plan;
    const size_t cores = std::max<size_t>(facts.cores, 1);
    plan.pictureCoders = cores;
    plan.pageWriters = std::min(cores - 1, kMostPageWriters);
    plan.subsetCoders = cores;
    const bool small = facts.pages <= kSmallJobPages && facts.sourceBytes <= kSmallJobBytes;
    if (small) {
        plan.pageWriters = std::min<size_t>(plan.pageWriters, 1);
        plan.subsetCoders = std::min<size_t>(cores, 2);
    }
    // A single page is written where it is drawn: a writer would only wait.
    if (facts.pages <= 1)
        plan.pageWriters = 0;
    return plan;
}

}  // namespace platform
