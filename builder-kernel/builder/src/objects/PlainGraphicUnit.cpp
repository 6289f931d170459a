/*
 * Names and writes a resource that is nothing but a graphic part, checking the writer and then the
 * part before it writes the part's attributes and children.
 */
#include "objects/PlainGraphicUnit.h"

#include "base/WideString.h"
#include "qob/QOBReturnCodes.h"

void CQOBPlainGraphicUnit::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Fonts";
}

int32_t CQOBPlainGraphicUnit::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (m_part == nullptr)
        return QOB_E_FAIL;
    // Attributes come first because XML holds them in the start tag, ahead of any child.
    int32_t code = WriteGraphicUnitAttributes(writer, m_part);
    if (code != QOB_OK)
        return code;
    return WriteGraphicUnitChildren(writer, m_part, subset, version);
}
