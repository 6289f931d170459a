// The five entry points of libQOBKernel.so; everything else is reached
// through the objects they return.
#include "kernel/Kernel.h"
#include "platform/Export.h"
#include "qob/QOBKernel.h"

DRAVO_EXPORT uint8_t QOB_Initialize(const char16_t* resourceFolder)
{
    return KernelInitialize(resourceFolder);
}

DRAVO_EXPORT uint8_t QOB_Destroy()
{
    return KernelDestroy();
}

DRAVO_EXPORT IQOBFile* QOB_CreateFile(const char16_t* workFolder)
{
    return KernelCreateFile(workFolder);
}

DRAVO_EXPORT uint8_t QOB_DeleteFile(IQOBFile* file)
{
    return KernelDeleteFile(file);
}

DRAVO_EXPORT uint8_t QOB_ReturnCode2Message(int32_t code, char16_t* buffer, int32_t size)
{
    return KernelReturnCode2Message(code, buffer, size);
}
