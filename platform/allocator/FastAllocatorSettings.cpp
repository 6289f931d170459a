// Built into each program that dravo_fast_allocator links with jemalloc (not
// into a library: the allocator looks the name up in the program). See
// platform/FastAllocatorSettings.h for the settings and why.
#include "platform/FastAllocatorSettings.h"

extern "C" {
// The allocator's own name for the settings a program carries.
extern __attribute__((visibility("default"))) const char* malloc_conf;
__attribute__((visibility("default"), used)) const char* malloc_conf = platform::kFastAllocatorSettings;
}
