#pragma once
// What the plug-ins that print a document into PostScript (RichInput,
// EioInput) do alike with their instance: the folders and paper size the host
// hands in, and the PostScript handed back piece by piece from the temporary
// file. `Instance` has userFilePath, defaultImagePath, paperWidthMM,
// paperHeightMM and an `output` (a pointer or an owning one) with ReadPiece.
#include "PlugInText.h"

namespace ipn {

template <class Instance>
void StoreUserFilePath(Instance* instance, const char* path)
{
    if (instance != nullptr && path != nullptr)
        CopyToHostBuffer(instance->userFilePath, sizeof instance->userFilePath, path);
}

template <class Instance>
void StoreDefaultImagePath(Instance* instance, const char* path)
{
    if (instance != nullptr && path != nullptr)
        CopyToHostBuffer(instance->defaultImagePath, sizeof instance->defaultImagePath, path);
}

template <class Instance>
void StorePaperSize(Instance* instance, float widthMM, float heightMM)
{
    if (instance == nullptr)
        return;
    instance->paperWidthMM = widthMM;
    instance->paperHeightMM = heightMM;
}

// -1 for a call without an instance or size, 1 at the end (or without
// output), 0 while pieces follow.
template <class Instance>
int ReadOutputPiece(Instance* instance, char* buffer, unsigned* size)
{
    if (instance == nullptr || size == nullptr)
        return -1;
    if (!instance->output) {
        *size = 0;
        return 1;
    }
    return instance->output->ReadPiece(buffer, size) != 0 ? 1 : 0;
}

}  // namespace ipn
