#pragma once
// The allocator settings of the programs that convert. dravo_fast_allocator
// (cmake/DravoHelpers.cmake) links jemalloc into a program and gives it these
// settings (platform/allocator/FastAllocatorSettings.cpp); jemalloc reads them
// at its start, before /etc/malloc.conf and the MALLOC_CONF environment
// variable, each of which overrides them setting by setting.
//
// One arena for every thread. A thread's first allocation otherwise takes an
// arena of its own (four a processor), and when a pool's thread ends, the last
// of its arena, its tcache's end returns every free page of that arena to the
// system at once: ten to twenty madvise calls a thread, each flushing the
// process's pages from every processor it ran on, and the next thread faults
// fresh pages in again. With one arena the threads reuse each other's pages:
// a small conversion makes 20 such calls instead of 190, and the peaks are
// lower (docs/conversion-core.md, "The allocator's arenas").

namespace platform {

inline constexpr char kFastAllocatorSettings[] = "narenas:1";

}  // namespace platform
