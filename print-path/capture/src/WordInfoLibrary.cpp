// Loading of the Word structure library.
#include "WordInfoLibrary.h"

#include <dlfcn.h>

#include "platform/Folders.h"

namespace {

template <typename Function>
Function Export(void* handle, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(handle, name));
}

}  // namespace

std::string CWordInfoLibrary::LibraryPath()
{
    return platform::InstallFolder() + "/libDocInfoProbe.so";
}

bool CWordInfoLibrary::Load()
{
    if (m_handle)
        return true;
    if (m_tried)
        return false;
    m_tried = true;
    // By absolute path: never through the search path or the working folder.
    // It stays mapped once loaded: a fuzzing build still reads the coverage
    // counters of every instrumented library it saw.
    m_handle = ::dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle)
        return false;
    outline = Export<DocInfoOutlineForQuirFunction>(m_handle, "GetWordOutlineForQUIR");
    gotoLinks = Export<DocInfoGotoLinksFunction>(m_handle, "GetWordGotoPageLinkForZID");
    addressLinks = Export<DocInfoAddressLinksFunction>(m_handle, "GetWordAddressLinkForZID");
    structByPage = Export<DocInfoStructByPageFunction>(m_handle, "GetWordStructInfoByPageNum");
    return true;
}

void CWordInfoLibrary::StartParser()
{
    if (!m_handle || m_parserStarted != 0)
        return;
    auto start = Export<DocInfoParserFunction>(m_handle, "XMLParserInitialize");
    m_parserStarted = start ? start() : 0;
}

CWordInfoLibrary::~CWordInfoLibrary()
{
    if (!m_handle)
        return;
    if (auto stop = Export<DocInfoParserFunction>(m_handle, "XMLParserUninitialize"))
        stop();
    ::dlclose(m_handle);
}
