#pragma once
// The document kernel's C exports, reached by loading libZEMKernel.so from
// the install folder. The library is loaded on the first call and kept for
// the process; callers start and stop the kernel around their own use.
#include <cstdint>
#include <memory>
#include <string>

class IQuirFile;

namespace quircore {

struct ZemKernelExports {
    int32_t (*initialize)(const char16_t*, const char16_t*) = nullptr;
    int32_t (*destroy)() = nullptr;
    int32_t (*createFile)(IQuirFile**) = nullptr;
    int32_t (*destroyFile)(IQuirFile*) = nullptr;
    std::u16string folder;  // the kernel folder handed to initialize
};

// Null when the kernel library is missing or lacks an export. While a
// warm-up (below) is loading or starting the kernel, this waits for it.
const ZemKernelExports* LoadZemKernel();

// Loads and starts the document kernel on a thread of its own while the
// caller goes on, so that the caller's next use finds it started (mapping the
// library and the kernel's start, its font table above all, take tens of
// milliseconds). The kernel stays started until the warm-up ends; a use in
// between starts and stops it around itself as always, at no cost.
// LoadZemKernel waits for a warm-up that is still running, so no call into
// the kernel through it overlaps one; code that reaches the kernel another
// way (another copy of this loader) calls Wait first. Start one only where no
// other thread is using the kernel.
class ZemKernelWarmup {
public:
    // The kernel is started on the install folder (`installFolder`, as the
    // conversion core starts it) or on its own folder (null, as print
    // capture does): the first start of the kernel sets its folder.
    explicit ZemKernelWarmup(bool installFolder);
    ~ZemKernelWarmup();
    ZemKernelWarmup(const ZemKernelWarmup&) = delete;
    ZemKernelWarmup& operator=(const ZemKernelWarmup&) = delete;

    // Until the kernel is loaded and started (or that failed); true when it
    // was started.
    bool Wait();

private:
    struct Run;
    std::unique_ptr<Run> m_run;
};

}  // namespace quircore
