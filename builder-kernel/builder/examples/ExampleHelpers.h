#pragma once
// Small steps every example's content writer takes.
#include <cstdint>
#include <string>

#include "qob/QOBKernel.h"

// A new kernel object of the kind, as its interface.
template <class T>
T* Make(IQOBDoc* doc, int32_t kind)
{
    return static_cast<T*>(doc->GetObjectFactory()->CreateObject(kind));
}

// ASCII text as UTF-16 (the examples' paths and names are ASCII).
inline std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
