#include "mesloc/Mesloc.h"

#include <atomic>

#include "MessageTables.h"

namespace {

constexpr int kEnglish = 1;

// Relaxed: callers order the switch and their lookups themselves; the atomic
// only keeps a stray concurrent switch from being a data race.
std::atomic<int> g_language{kEnglish};

}  // namespace

void SetLanguage(int language)
{
    g_language.store(language, std::memory_order_relaxed);
}

const char* LoadMultiLanguageString(int index)
{
    if (index < 0 || index >= mesloc::kMessageCount)
        index = 0;
    const char* const* table =
        g_language.load(std::memory_order_relaxed) == kEnglish ? mesloc::kEnglishMessages : mesloc::kChineseMessages;
    return table[index];
}
