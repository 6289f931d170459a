#pragma once
// The allocator settings of the programs that convert. dravo_fast_allocator
// (cmake/DravoHelpers.cmake) links jemalloc into a program and gives it these
// settings (platform/allocator/FastAllocatorSettings.cpp); jemalloc reads them
// at its start, before /etc/malloc.conf and the MALLOC_CONF environment
// variable, each of which overrides them setting by setting.
//
// One arena for every thread. Otherwise a thread's first allocation takes an
// arena of its own (four a processor), and the end of an arena's last thread
// purges every free page of that arena at once: ten to twenty madvise calls
// for each pool thread that ends, each one flushing the process's pages from
// every processor it ran on, and the next thread faults new pages in. With
// one arena the main thread always holds it, the threads reuse each other's
// freed pages, a small conversion makes about 20 such calls instead of 190,
// and the peaks are lower (docs/conversion-core.md, "The allocator's arenas").

namespace platform {

inline constexpr char kFastAllocatorSettings[] = "narenas:1";

}  // namespace platform
