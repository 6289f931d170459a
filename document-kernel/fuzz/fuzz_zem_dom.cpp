// The DOM adapter over hostile small parts: parse, look a few paths up, edit
// and print again.
#include <memory>

#include "storage/XmlDom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A static initialiser runs once per process, so the DOM library is set up on the first input
    // only; the comma expression discards the call's result and stores true.
    static const bool initialised = (InitXmlDom(), true);
    (void)initialised;
    std::unique_ptr<CXmlDomDocument> document(CXmlDomDocument::CreateFromBuffer(data, int64_t(size)));
    if (!document)
        return 0;
    CXmlDomHandle root;
    if (CXmlDomDocument::GetRootElement(*document, &root) == 0) {
        CWideString name = CXmlDomHandle::GetName(root);
        CWideString text;
        CXmlDomHandle::GetText(root, text);
        for (int32_t i = 0; i < CXmlDomHandle::CountAttributes(root); ++i)
            CXmlDomHandle::GetAttributeName(root, i, text);
        // Starts from the root's own name so that the first step fits the parsed part: a root
        // named Forms gives /Forms/Item[2]/Leaf. The value ends in U+0001, a character XML 1.0
        // does not allow, so the edit and the printing both have to deal with it.
        CWideString path(u"/");
        path += name;
        path += u"/Item[2]/Leaf";
        CXmlDomDocument::SetElementText(*document, path, CWideString(u"v\u0001"));
    }
    // Printing is tried even when no root element was found.
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (CXmlDomDocument::SaveToBuffer(*document, &bytes, &length))
        delete[] bytes;
    return 0;
}
