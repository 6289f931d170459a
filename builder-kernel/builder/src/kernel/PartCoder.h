#pragma once
// CPartCoder: finishes coded parts (the SXC coder's value tables and deflate)
// on threads of its own (kThreads, each taking the oldest job not taken),
// while the caller goes on writing. The package writer stores each result in
// its place in the package order; the caller bounds how many jobs wait.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/XmlSxcWriter.h"

class CPartCoder
{
public:
    struct Job {
        std::unique_ptr<IXmlSxcWriter> coder;  // freed once finished
        std::vector<uint8_t> bytes;
        bool coded = false;  // Finish gave the bytes
        bool done = false;   // guarded by the coder's lock
    };

    static constexpr size_t kThreads = 2;

    CPartCoder() = default;
    // Finishes the jobs given and stops the threads.
    ~CPartCoder();
    CPartCoder(const CPartCoder&) = delete;
    CPartCoder& operator=(const CPartCoder&) = delete;

    // Queues the job for the coder's threads (started with the first job
    // queued); without a thread (none could be started), or not `beside`, it
    // is finished here before Submit returns.
    void Submit(const std::shared_ptr<Job>& job, bool beside = true);
    // Returns once the job is finished.
    void Wait(const Job& job);
    // Whether the job is finished, without waiting.
    bool Done(const Job& job);
    // No job follows for now (the package is being saved): the threads end
    // once through with the jobs queued, without being waited for here, so
    // that they are gone when the coder is destroyed. A later Submit beside
    // starts threads again.
    void EndThreads();

private:
    void Run();
    static void Finish(Job& job);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_stop = false;
    bool m_failed = false;  // no thread could be started
    size_t m_threadsWanted = kThreads;
    std::vector<std::thread> m_threads;
};
