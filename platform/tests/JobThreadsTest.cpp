// The threads a conversion plans from what it knows at its start: a small
// job (few pages, a small source) keeps one page writer and one subset
// builder beside the caller, a one-page job no writer, a larger one as many
// as the cores allow, and pictures are coded on every core in all.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/JobThreads.h"

using platform::JobFacts;
using platform::JobThreads;
using platform::PlanJobThreads;

TEST(JobThreads, SmallJobsKeepOneWriterAndOneSubsetBuilderBesideTheCaller)
{
    constexpr uint64_t kMiB = uint64_t(1) << 20;
    const struct {
        const char* what;
        JobFacts facts;
        size_t writers, pictures, subsets;
    } cases[] = {
        {"one core, one page", {1, 1, 4000}, 0, 1, 1},
        {"one core, a long book", {1, 1200, 40 * kMiB}, 0, 1, 1},
        {"no cores told", {0, 10, 100000}, 0, 1, 1},
        {"two cores, small", {2, 10, 100000}, 1, 2, 2},
        {"two cores, long", {2, 500, 5 * kMiB}, 1, 2, 2},
        {"three cores, long", {3, 500, 5 * kMiB}, 2, 3, 3},
        {"sixteen cores, one page", {16, 1, 4000}, 0, 16, 2},
        {"sixteen cores, two pages", {16, 2, 4000}, 1, 16, 2},
        {"sixteen cores, one page of a large source", {16, 1, 40 * kMiB}, 0, 16, 16},
        {"sixteen cores, no page", {16, 0, 0}, 0, 16, 2},
        {"sixteen cores, at the small limits", {16, platform::kSmallJobPages, platform::kSmallJobBytes}, 1, 16, 2},
        {"sixteen cores, a page past them", {16, platform::kSmallJobPages + 1, 100000}, 3, 16, 16},
        {"sixteen cores, a byte past them", {16, 10, platform::kSmallJobBytes + 1}, 3, 16, 16},
        {"sixteen cores, a long book", {16, 1200, 40 * kMiB}, 3, 16, 16},
        {"a page count past 32 bits", {16, INT64_MAX, UINT64_MAX}, 3, 16, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const JobThreads plan = PlanJobThreads(c.facts);
        EXPECT_EQ(plan.pageWriters, c.writers);
        EXPECT_EQ(plan.pictureCoders, c.pictures);
        EXPECT_EQ(plan.subsetCoders, c.subsets);
        // A core is left to the caller; the subsets run on the pictures' pool.
        EXPECT_LT(plan.pageWriters, c.facts.cores > 1 ? c.facts.cores : 1);
        EXPECT_LE(plan.subsetCoders, plan.pictureCoders);
    }
}
