// Decoder factory of the filter layer.
#include "filters/FilterLibrary.h"

#include <new>

#include "FlateDecoder.h"

IFilterCodec* CreateDecoder(int32_t kind)
{
    switch (kind) {
    case FILTER_FLATE:
        return new (std::nothrow) CFlateDecoder();
    default:
        return nullptr;
    }
}

void DestroyDecoder(IFilterCodec** codec)
{
    if (codec == nullptr)
        return;
    delete *codec;
    *codec = nullptr;
}
