#pragma once
// How many threads a conversion runs beside its page loop, decided from what
// the job knows when it starts: the cores the process may use, the pages to
// convert and the source's size. A thread pays only where its work is larger
// than its start, its end and the memory it touches fresh: every thread of
// the process that runs on another processor makes each later page-table
// change of the process (a page first read as the shared zero page, then
// written; a page given back) interrupt that processor too. A small job's
// pages and font subsets are short; its page writers and subset builders
// cost more processor time than they give back in wall time, so it keeps
// one of each beside the caller (a one-page job no writer). Pictures are
// coded on every core in any job (a picture's coding is long beside a
// thread's start).
#include <cstddef>
#include <cstdint>

namespace platform {

struct JobFacts {
    size_t cores = 1;          // CPictureCoders::DefaultThreads()
    int64_t pages = 0;         // the pages the job converts
    uint64_t sourceBytes = 0;  // the source file's size
};

struct JobThreads {
    size_t pageWriters = 0;    // threads writing pages beside the caller
    size_t pictureCoders = 1;  // the pictures' pool, the caller included
    size_t subsetCoders = 1;   // of those, the most that build font subsets
};

// A job of at most this many pages and bytes is small.
inline constexpr int64_t kSmallJobPages = 40;
inline constexpr uint64_t kSmallJobBytes = uint64_t(1) << 20;
// The most page writers beside the caller.
inline constexpr size_t kMostPageWriters = 3;

JobThreads PlanJobThreads(const JobFacts& facts);

}  // namespace platform
