/*
 * Runs image codings on a pool while the caller's thread keeps the queue. Add hands the pool a
 * bare pointer to a Job that m_jobs owns; the pool thread fills in the result and raises
 * `finished`, and FinishOldest alone takes jobs off the front and calls `done`. m_jobs and
 * m_heldBytes are touched only by the caller's thread and so need no lock.
 */
#include "ImageCodings.h"

#include <algorithm>
#include <utility>

namespace printcap {

size_t CImageCodings::DefaultThreads()
{
    return std::min<size_t>(4, platform::CPictureCoders::DefaultThreads());
}

CImageCodings::CImageCodings(size_t threads, size_t budget) : m_threads(threads), m_budget(budget) {}

CImageCodings::~CImageCodings()
{
    m_pool.reset();
}

void CImageCodings::Add(Code code, std::shared_ptr<const void> rows, size_t bytes, Done done)
{
    FinishDone();
    // An image larger than the whole budget is still taken once the queue is empty.
    while (!m_jobs.empty() && m_heldBytes + bytes > m_budget)
        FinishOldest();
    if (!m_pool)
        m_pool = std::make_unique<platform::CPictureCoders>(m_threads, m_budget);
    auto job = std::make_unique<Job>();
    job->code = std::move(code);
    job->rows = std::move(rows);
    job->bytes = bytes;
    job->done = std::move(done);
    Job* coding = job.get();
    m_heldBytes += bytes;
    m_jobs.push_back(std::move(job));
    coding->ticket = m_pool->Submit(
        [coding] {
            try {
                coding->ok = coding->code && coding->code(coding->coded);
            } catch (...) {
                coding->ok = false;
            }
            if (coding->ok) {
                // The rows go back as soon as they are coded.
                coding->code = nullptr;
                coding->rows.reset();
            } else {
                coding->coded.clear();
            }
            // Pairs with the acquire load in FinishDone, which makes the result visible there.
            coding->finished.store(true, std::memory_order_release);
        },
        bytes);
}

void CImageCodings::FinishOldest()
{
    std::unique_ptr<Job> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    m_pool->Wait(job->ticket);
    m_heldBytes -= job->bytes;
    if (job->done)
        job->done(job->coded, job->ok);
}

void CImageCodings::FinishDone()
{
    while (!m_jobs.empty() && m_jobs.front()->finished.load(std::memory_order_acquire))
        FinishOldest();
}

void CImageCodings::Finish()
{
    while (!m_jobs.empty())
        FinishOldest();
}

}  // namespace printcap
