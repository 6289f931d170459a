#pragma once
// The bodies of the library's five entry points (the exports forward to
// these). One thread at a time.
#include <cstdint>

class IQOBFile;

uint8_t KernelInitialize(const char16_t* resourceFolder);
uint8_t KernelDestroy();
IQOBFile* KernelCreateFile(const char16_t* workFolder);
uint8_t KernelDeleteFile(IQOBFile* file);
uint8_t KernelReturnCode2Message(int32_t code, char16_t* buffer, int32_t size);
// The start count (calls of KernelInitialize not matched by KernelDestroy).
int32_t KernelStartCount();
