/*
 * Loads the kernel library once per process, resolves its four exports and can start the kernel
 * ahead of use on a separate thread. A warm-up raises a process-wide count before its thread
 * exists and lowers it when the start has finished or failed; LoadZemKernel sleeps until that
 * count is zero. The destructor joins its own thread, waits for the other warm-ups and then undoes
 * a successful start.
 */
#include "quircore/ZemKernelLoader.h"

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/CodePage.h"
#include "platform/Folders.h"

namespace quircore {
namespace {

constexpr char kKernelLibrary[] = "libZEMKernel.so";

template <typename Function>
bool ResolveKernelExport(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const ZemKernelExports* LoadNow()
{
    static std::once_flag once;
    static ZemKernelExports exports;
    static bool loaded = false;
    // The outcome is final: a missing folder, library or export leaves loaded false, and later
    // calls return null without trying again.
    std::call_once(once, [] {
        const std::string folder = platform::InstallFolder();
        if (folder.empty())
            return;
        void* library = ::dlopen((folder + "/" + kKernelLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        exports.folder = platform::Utf8ToUtf16(folder).value_or(u"");
        loaded = ResolveKernelExport(library, "ZEM_Initialize", exports.initialize) &&
                 ResolveKernelExport(library, "ZEM_Destroy", exports.destroy) &&
                 ResolveKernelExport(library, "ZEM_CreateQUIRFile", exports.createFile) &&
                 ResolveKernelExport(library, "ZEM_DestroyQUIRFile", exports.destroyFile);
    });
    return loaded ? &exports : nullptr;
}

// The warm-ups still loading or starting the kernel; they start it one at
// a time.
struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    // Held across load and initialize, apart from mutex, so that other warm-ups can still register
    // while one is starting the kernel.
    std::mutex starting;
};

Pending& PendingWarmups()
{
    static Pending pending;
    return pending;
}

}  // namespace

const ZemKernelExports* LoadZemKernel()
{
    Pending& pending = PendingWarmups();
    {
        std::unique_lock<std::mutex> lock(pending.mutex);
        pending.done.wait(lock, [&] { return pending.running == 0; });
    }
    return LoadNow();
}

struct ZemKernelWarmup::Run {
    std::thread thread;
    const ZemKernelExports* kernel = nullptr;
    bool started = false;
};

ZemKernelWarmup::ZemKernelWarmup(bool installFolder) : m_run(std::make_unique<Run>())
{
    Pending& pending = PendingWarmups();
    {
        std::lock_guard<std::mutex> lock(pending.mutex);
        // Counted on the caller's thread, so a LoadZemKernel right after the constructor already
        // waits.
        ++pending.running;
    }
    Run* run = m_run.get();
    auto warm = [run, installFolder, &pending] {
        {
            std::lock_guard<std::mutex> one(pending.starting);
            // LoadNow rather than LoadZemKernel, which would wait for this warm-up's own count and
            // never return.
            run->kernel = LoadNow();
            run->started = run->kernel != nullptr &&
                           run->kernel->initialize(installFolder ? run->kernel->folder.c_str() : nullptr, nullptr) == 0;
        }
        std::lock_guard<std::mutex> lock(pending.mutex);
        --pending.running;
        pending.done.notify_all();
    };
    try {
        run->thread = std::thread(warm);
    } catch (const std::system_error&) {
        // No thread: the kernel is started here.
        warm();
    }
}

ZemKernelWarmup::~ZemKernelWarmup()
{
    // After every other warm-up, which may be starting the kernel now.
    if (Wait() && LoadZemKernel() != nullptr)
        m_run->kernel->destroy();
}

bool ZemKernelWarmup::Wait()
{
    // The join also makes the thread's writes to kernel and started visible here. A second call,
    // or a warm-up that ran without a thread, finds nothing to join.
    if (m_run->thread.joinable())
        m_run->thread.join();
    return m_run->started;
}

}  // namespace quircore
