/*
 * Answers small questions about a script by loading its XML, finding the first matching group and
 * copying one child's text into the caller's buffer. Both queries go through LoadWithRoot and then
 * CopyFirst, and a lookup that finds nothing leaves the buffer as it was.
 */
#include "script/ScriptQueries.h"

#include "script/FixedText.h"
#include "script/ScriptNames.h"
#include "xml/XmlDomDocument.h"

namespace jobdeck {

namespace {

// Copies the text of the first `name` among the children of the root's first
// `group` into a 260-unit buffer; false when there is none.
bool CopyFirst(const CXmlDomHandle& root, const char16_t* group, const char16_t* name, char16_t* buffer)
{
    CXmlDomHandle groupElement;
    CXmlDomHandle element;
    // The second search runs only if the group was found, since it starts from groupElement.
    if (root.FindChild(group, &groupElement) != kXmlOk || groupElement.FindChild(name, &element) != kXmlOk)
        return false;
    CWideString text;
    element.GetText(text);
    CopyTruncated(buffer, kJobTextChars, text);
    return true;
}

std::unique_ptr<CXmlDomDocument> LoadWithRoot(const CWideString& path, CXmlDomHandle& root)
{
    std::unique_ptr<CXmlDomDocument> document = CXmlDomDocument::LoadFile(path);
    // A document without a root is dropped, so callers need a single null test.
    if (document && document->GetRootElement(&root) != kXmlOk)
        document.reset();
    return document;
}

}  // namespace

int GetDestFileName(const CWideString& path, char16_t* destFile, char16_t* parameterName)
{
    CXmlDomHandle root;
    if (destFile == nullptr || parameterName == nullptr)
        return 0;
    const std::unique_ptr<CXmlDomDocument> document = LoadWithRoot(path, root);
    if (!document)
        return 0;
    // The two lookups are independent: without a ZIDFile, destFile keeps its content and
    // JobParameter is still read.
    CopyFirst(root, names::kZidItem, names::kZidFile, destFile);
    CopyFirst(root, names::kPsItem, names::kJobParameter, parameterName);
    return 0;
}

int GetParameterName(const CWideString& path, char16_t* parameterName)
{
    CXmlDomHandle root;
    if (parameterName == nullptr)
        return 0;
    const std::unique_ptr<CXmlDomDocument> document = LoadWithRoot(path, root);
    if (!document)
        return 0;
    return CopyFirst(root, names::kPsItem, names::kJobParameter, parameterName) ? 1 : 0;
}

}  // namespace jobdeck
