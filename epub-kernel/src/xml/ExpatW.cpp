/*
 * Loads the UTF-16 Expat library at run time and fills one static table with its functions;
 * callers get the table only when all of them were found.
 */
#include "xml/ExpatW.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

const ExpatW* Load()
{
    static ExpatW table;
    void* library = dlopen("libexpatw.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    // The chain stops at the first name that is not found, so a partly filled table is never
    // handed out.
    const bool bound = Bind(library, "XML_ParserCreate", table.ParserCreate) &&
                       Bind(library, "XML_ParserReset", table.ParserReset) &&
                       Bind(library, "XML_ParserFree", table.ParserFree) &&
                       Bind(library, "XML_SetUserData", table.SetUserData) &&
                       Bind(library, "XML_SetElementHandler", table.SetElementHandler) &&
                       Bind(library, "XML_SetCharacterDataHandler", table.SetCharacterDataHandler) &&
                       Bind(library, "XML_SetUnknownEncodingHandler", table.SetUnknownEncodingHandler) &&
                       Bind(library, "XML_SetEncoding", table.SetEncoding) &&
                       Bind(library, "XML_Parse", table.Parse) &&
                       Bind(library, "XML_StopParser", table.StopParser);
    return bound ? &table : nullptr;  // the library stays loaded for the process
}

}  // namespace

const ExpatW* GetExpatW()
{
    // The initialiser runs once even when several threads call, and a null result is kept too: a
    // failed load is not tried again.
    static const ExpatW* table = Load();
    return table;
}
