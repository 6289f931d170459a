/*
 * Runs a parse on its own thread and lets it go just as far as its readers have asked. Start
 * launches Run, the parse hands its units to AddBlock, and Request waits until the wanted index
 * exists or the parse has ended. Both sides sleep on m_changed under m_guard with different
 * conditions, which is why the wake-ups use notify_all. Blocks stay until the loader is destroyed,
 * so a pointer from GetBlock survives growth of the vector.
 */
#include "reflow/StoryBlockLoader.h"

#include <climits>
#include <system_error>

#include "reflow/StoryUnit.h"
#include "zem/ZemResult.h"

CQuirStoryBlockLoader::~CQuirStoryBlockLoader()
{
    {
        // Setting the flag under the lock keeps a loader about to sleep in AddBlock from missing
        // it. The join must come before the members the thread uses are destroyed.
        std::lock_guard<std::mutex> hold(m_guard);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

int32_t CQuirStoryBlockLoader::Start(Parse parse)
{
    if (!parse || m_thread.joinable())
        return ZEM_E_INVALID_ARG;
    {
        // m_finished is true by default and must be cleared before the thread runs, or Request(0)
        // below would give up at once.
        std::lock_guard<std::mutex> hold(m_guard);
        m_finished = false;
        m_failed = false;
        m_requested = 0;
    }
    try {
        m_thread = std::thread([this, parse = std::move(parse)] { Run(parse); });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> hold(m_guard);
        m_finished = true;
        m_failed = true;
        return ZEM_E_FAIL;
    }
    Request(0);
    // The result of Request is not used: a parse that succeeds without any block still counts as
    // started.
    return Failed() ? ZEM_E_FAIL : ZEM_OK;
}

void CQuirStoryBlockLoader::Run(Parse parse)
{
    const bool parsed = parse(*this);
    std::lock_guard<std::mutex> hold(m_guard);
    // A parse that ended early because of the stop flag is not counted as failed.
    m_failed = !parsed && !m_stop;
    m_finished = true;
    m_changed.notify_all();
}

int32_t CQuirStoryBlockLoader::Request(int32_t index)
{
    std::unique_lock<std::mutex> hold(m_guard);
    if (index < 0)
        return ZEM_E_FAIL;
    if (static_cast<size_t>(index) < m_blocks.size())
        return ZEM_OK;
    if (m_finished)
        return ZEM_E_FAIL;
    m_requested = index;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_finished || static_cast<size_t>(index) < m_blocks.size(); });
    return static_cast<size_t>(index) < m_blocks.size() ? ZEM_OK : ZEM_E_FAIL;
}

int32_t CQuirStoryBlockLoader::RequestAll()
{
    // No block can have this index, so AddBlock stops sleeping and the wait ends when the parse
    // does.
    Request(INT32_MAX);
    std::lock_guard<std::mutex> hold(m_guard);
    return m_finished ? ZEM_OK : ZEM_E_FAIL;
}

IQuirStoryUnit* CQuirStoryBlockLoader::GetBlock(int32_t index)
{
    std::lock_guard<std::mutex> hold(m_guard);
    if (index < 0 || static_cast<size_t>(index) >= m_blocks.size())
        return nullptr;
    return m_blocks[static_cast<size_t>(index)].get();
}

int32_t CQuirStoryBlockLoader::GetBlockCount()
{
    std::lock_guard<std::mutex> hold(m_guard);
    return static_cast<int32_t>(m_blocks.size());
}

bool CQuirStoryBlockLoader::Failed()
{
    std::lock_guard<std::mutex> hold(m_guard);
    return m_failed;
}

bool CQuirStoryBlockLoader::IsFinished()
{
    std::lock_guard<std::mutex> hold(m_guard);
    return m_finished;
}

bool CQuirStoryBlockLoader::AddBlock(std::unique_ptr<IQuirStoryUnit> block)
{
    std::unique_lock<std::mutex> hold(m_guard);
    if (m_stop)
        return false;
    m_blocks.push_back(std::move(block));
    // With request 2, the loader sleeps once block 2 makes the size 3, and Request(3) wakes it
    // because 3 >= 3.
    if (static_cast<size_t>(m_requested) < m_blocks.size()) {
        m_changed.notify_all();
        // Sleep until a request asks for a block not parsed yet.
        m_changed.wait(hold, [&] { return m_stop || static_cast<size_t>(m_requested) >= m_blocks.size(); });
    }
    return !m_stop;
}
