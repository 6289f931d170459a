// Setting JobID and Server in an existing script.
#include "script/JobScripts.h"
#include "script/ScriptNames.h"
#include "script/ScriptText.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {

// Replaces the content of the root's first child of that name, or appends one.
bool SetValue(const CXmlDomHandle& root, const char16_t* name, const CWideString& value)
{
    CXmlDomHandle element;
    if (root.FindChild(name, &element) == kXmlOk) {
        CWideString copy(value);
        return element.SetText(copy) == kXmlOk;
    }
    return AddTextElement(root, name, value);
}

}  // namespace

int AppendJobParam(const CWideString& path, int jobId, const char16_t* server)
{
    std::unique_ptr<CXmlDomDocument> document = CXmlDomDocument::LoadFile(path);
    CXmlDomHandle root;
    if (!document || document->GetRootElement(&root) != kXmlOk)
        return 1;
    if (!SetValue(root, names::kJobId, FormatInt(jobId)))
        return 1;
    if (server != nullptr && !SetValue(root, names::kServer, CWideString(server)))
        return 1;
    return document->Save(path) ? 0 : 1;
}

}  // namespace jobdeck
