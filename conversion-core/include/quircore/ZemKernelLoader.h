#pragma once
// The document kernel's C exports, reached by loading libZEMKernel.so from
// the install folder. The library is loaded on the first call and kept for
// the process; callers start and stop the kernel around their own use.
#include <cstdint>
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

// Null when the kernel library is missing or lacks an export.
const ZemKernelExports* LoadZemKernel();

}  // namespace quircore
