#pragma once
// The CUPS client library, mapped on the first call: a conversion job links
// this layer but rarely prints, and the library brings some thirty others
// (TLS, Kerberos, service discovery, the system bus). Calls read as the
// library's own: cups::httpClose(http).

#include <cups/cups.h>

#include <cstddef>

#include "platform/LazyLibrary.h"

namespace platform::cups {

#define DRAVO_CUPS_CALLS(X)                                                                                  \
    X(cupsDoRequest) X(cupsFreeDests) X(cupsGetNamedDest) X(cupsLastErrorString) X(cupsPrintFile2)           \
    X(cupsServer) X(httpClose) X(httpConnect2) X(ippAddString) X(ippAddStrings) X(ippDelete)                 \
    X(ippFindAttribute) X(ippFirstAttribute) X(ippGetGroupTag) X(ippGetInteger) X(ippGetName)                \
    X(ippGetStatusCode) X(ippGetString) X(ippGetValueTag) X(ippNewRequest) X(ippNextAttribute) X(ippPort)

enum class Call : size_t {
#define DRAVO_CUPS_INDEX(name) name,
    DRAVO_CUPS_CALLS(DRAVO_CUPS_INDEX)
#undef DRAVO_CUPS_INDEX
};

LazyLibrary& Library();

// True once the library is mapped; false when it is not installed.
inline bool Available()
{
    return Library().Load();
}

#define DRAVO_CUPS_FORWARD(name)                                                                            \
    template <class... Args>                                                                                \
    auto name(Args... args)                                                                                 \
    {                                                                                                       \
        return reinterpret_cast<decltype(&::name)>(Library().Function(size_t(Call::name)))(args...);        \
    }
DRAVO_CUPS_CALLS(DRAVO_CUPS_FORWARD)
#undef DRAVO_CUPS_FORWARD

}  // namespace platform::cups
