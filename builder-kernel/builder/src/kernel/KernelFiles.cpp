// Creating and deleting file objects.
#include <new>

#include "document/File.h"
#include "kernel/Kernel.h"
#include "kernel/Registry.h"

// Null when memory runs out; otherwise the caller owns the file until KernelDeleteFile.
IQOBFile* KernelCreateFile(const char16_t* workFolder)
{
    auto* file = new (std::nothrow) CQOBFile;
    if (file == nullptr)
        return nullptr;
    file->Open(workFolder, GetKernelResourceFolder());
    return file;
}

uint8_t KernelDeleteFile(IQOBFile* file)
{
    // Deleting null does nothing, so null also gives 1.
    delete file;
    return 1;
}
