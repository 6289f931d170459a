#pragma once
// CQuirStoryBlockLoader: the blocks of a story parsed on a loader thread and
// handed over on request. The loader parses ahead only until the requested
// block exists, then sleeps until the next request. One mutex and condition
// variable guard the block vector, the request, the stop flag and the
// finished flag; they live as long as the loader.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IQuirStoryUnit;

class CQuirStoryBlockLoader {
public:
    // The parse: calls AddBlock for every block in order and answers false
    // when it fails; it ends early once AddBlock answers false (stopped).
    using Parse = std::function<bool(CQuirStoryBlockLoader&)>;

    CQuirStoryBlockLoader() = default;
    // Sets stop, wakes the loader and waits for it.
    ~CQuirStoryBlockLoader();
    CQuirStoryBlockLoader(const CQuirStoryBlockLoader&) = delete;
    CQuirStoryBlockLoader& operator=(const CQuirStoryBlockLoader&) = delete;

    // Starts the loader thread and waits for block 0: 0, 1 when the thread
    // cannot start or the parse failed, 5 without a parse or when started
    // before.
    int32_t Start(Parse parse);
    // 0 when the block exists (waiting for it when needed), 1 when the parse
    // ended without it.
    int32_t Request(int32_t index);
    // Waits for the whole parse: 0 once it finished.
    int32_t RequestAll();
    // Null out of range or not yet parsed.
    IQuirStoryUnit* GetBlock(int32_t index);
    int32_t GetBlockCount();
    bool Failed();
    // The parse has ended (or never started).
    bool IsFinished();
    // Loader thread: takes the block; false once the loader must stop.
    bool AddBlock(std::unique_ptr<IQuirStoryUnit> block);

private:
    void Run(Parse parse);

    std::mutex m_guard;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<IQuirStoryUnit>> m_blocks;
    int32_t m_requested = 0;
    bool m_finished = true;
    bool m_failed = false;
    bool m_stop = false;
    std::thread m_thread;
};
