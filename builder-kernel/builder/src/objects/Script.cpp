/*
 * Fills a script's code and include list and writes the script into an element that is already
 * open. WriteElement hands the object to WriteScriptElement, which reads it back through its
 * getters. The setters check nothing, so a wrong language or a zero include ID shows up as an
 * error code on writing.
 */
#include <new>

#include "base/XmlWriter.h"
#include "objects/ObjectXml.h"
#include "objects/ScriptObject.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadLanguage = 4421;
constexpr int32_t kBadInclude = 4422;

}  // namespace

void CQOBScript::SetCode(const char16_t* code)
{
    // Null clears the code; the writer then still writes a "Code" element, with empty text.
    if (code == nullptr)
        m_code.Empty();
    else
        m_code = code;
}

void CQOBScript::AddInclude(const int32_t& id)
{
    // When memory runs out the list stays unchanged and the include is dropped without notice.
    try {
        m_includes.push_back(id);
    } catch (const std::bad_alloc&) {
    }
}

void CQOBScript::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Scripts";
    element = u"Script";
}

int32_t CQOBScript::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteScriptElement(writer, this, subset, version);
}

int32_t WriteScriptElement(IXmlWriter* writer, CQOBScript* script, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (script == nullptr || version != QOB_VERSION_12 || subset == QOB_SUBSET_A || subset == QOB_SUBSET_M)
        return QOB_E_FAIL;
    int32_t code = script->GetIdentity().WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    if (script->GetLanguageType() != QOB_SCRIPT_JAVASCRIPT)
        return kBadLanguage;
    if (WriteAttrWord(writer, u"LanguageType", u"JavaScript") != 0)
        return QOB_E_FAIL;
    for (int32_t include : script->GetIncludes()) {
        // Checked as the list is written: for IDs 5, 0, 7 the first "Include" is already out when
        // kBadInclude is returned.
        if (include == 0)
            return kBadInclude;
        if (writer->StartElement(u"Include") != 0 || WriteAttrLong(writer, u"RefID", include) != 0 ||
            writer->EndElement(u"Include") != 0)
            return QOB_E_FAIL;
    }
    const CWideString& text = script->GetCode();
    if (writer->StartElement(u"Code") != 0 || writer->WriteText(text.GetText(), text.GetLength(), 0) != 0 ||
        writer->EndElement(u"Code") != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}
