#include "model/QuirRecords.h"

#include <cstring>
#include <new>

CQuirPointArray& CQuirPointArray::operator=(const CQuirPointArray& other)
{
    if (this == &other)
        return *this;
    First = other.First;
    Values.reset();
    Count = 0;
    if (other.Count > 0 && other.Values) {
        Values.reset(new (std::nothrow) double[static_cast<size_t>(other.Count)]);
        if (Values) {
            std::memcpy(Values.get(), other.Values.get(), sizeof(double) * static_cast<size_t>(other.Count));
            Count = other.Count;
        }
    }
    return *this;
}
