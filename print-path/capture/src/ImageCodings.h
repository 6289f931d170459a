#pragma once
// CImageCodings: the job's images coded beside the page loop. An image is
// handed in with the owner of its rows (the printer side's page data, moved
// out of the page, not copied) and coded on the coding pool; the coded bytes
// are given back on the caller's thread in the order the images were handed
// in, so the image store numbers its items as a job coded in place does.
// A coded image lets go of its rows at once; the rows the waiting images
// hold stay within a budget: past it the oldest is finished before another
// is taken.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/PictureCoders.h"

namespace printcap {

class CImageCodings {
public:
    // Codes the image into out on a pool thread; false when it cannot.
    using Code = std::function<bool(std::vector<uint8_t>& out)>;
    // The coded bytes; coded false (no bytes) when the coding failed, and
    // then the rows are still held.
    using Done = std::function<void(std::vector<uint8_t>& bytes, bool coded)>;

    explicit CImageCodings(size_t threads = DefaultThreads(), size_t budget = platform::CPictureCoders::kDefaultBudget);
    // Running codings end, the others are dropped: no Done is called.
    ~CImageCodings();
    CImageCodings(const CImageCodings&) = delete;
    CImageCodings& operator=(const CImageCodings&) = delete;

    // Queues a coding: code must only read the rows, which rows keeps
    // (`bytes` of them) until it has coded them or done has run.
    void Add(Code code, std::shared_ptr<const void> rows, size_t bytes, Done done);
    // Waits for every queued coding and gives each its bytes, in order.
    void Finish();
    // Gives their bytes to the codings done before any still running.
    void FinishDone();
    bool Empty() const { return m_jobs.empty(); }

    // The page loop hands images over at about the pace one or two threads
    // code them: up to four (within the pool's count) keep up with bursts.
    static size_t DefaultThreads();

private:
    struct Job {
        Code code;
        std::shared_ptr<const void> rows;
        size_t bytes = 0;
        Done done;
        std::vector<uint8_t> coded;
        bool ok = false;
        std::atomic<bool> finished{false};
        size_t ticket = 0;
    };
    void FinishOldest();

    size_t m_threads;
    size_t m_budget;
    size_t m_heldBytes = 0;
    std::deque<std::unique_ptr<Job>> m_jobs;
    // After the jobs: destroyed first, so no thread still codes one.
    std::unique_ptr<platform::CPictureCoders> m_pool;
};

}  // namespace printcap
