// The one export of libPrintCapture.so.
#include <new>

#include "QUIRBuilder.h"
#include "printcapture/PrintCapture.h"

CPrnBuilder* PrintToQUIR()
{
    auto* builder = new (std::nothrow) CQUIRBuilder();
    if (builder)
        builder->Init();
    return builder;
}
