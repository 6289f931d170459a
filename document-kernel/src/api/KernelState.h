#pragma once
// The process-wide state behind the ZEM_ exports: the initialisation count,
// the two folders and the traditional-drawing switch. No lock: ZEM_Initialize
// and ZEM_Destroy run on one thread at a time.
#include <cstdint>
#include <string>

namespace zem {

int32_t KernelInitialize(const char16_t* kernelFolder, const char16_t* secondFolder);
int32_t KernelDestroy();
bool KernelIsInitialized();
int32_t KernelInitCount();
// Both end in '/'; empty before the first ZEM_Initialize and after the last ZEM_Destroy.
const std::u16string& KernelFolder();
const std::u16string& KernelSecondFolder();
// Not reset by the last ZEM_Destroy.
uint8_t TraditionalDrawing();
void SetTraditionalDrawing(uint8_t flag);

}  // namespace zem
