// The pattern and function resources and their elements.
#include <new>

#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "objects/ContentReferences.h"
#include "objects/ObjectXml.h"
#include "objects/PatternObjects.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kBadCell = 4110;
constexpr int32_t kBadSize = 4111;
constexpr int32_t kBadReflect = 4112;
constexpr int32_t kBadStep = 4113;

const char16_t* ReflectWord(int32_t method)
{
    switch (method) {
    case QOB_REFLECT_COLUMN: return u"Column";
    case QOB_REFLECT_ROW: return u"Row";
    case QOB_REFLECT_ROW_AND_COLUMN: return u"RowAndColumn";
    default: return nullptr;
    }
}

// The caller supplies the code for a zero or negative value, so one check can report a bad size,
// step or cell separately.
int32_t WritePositive(IXmlWriter* writer, const char16_t* name, double value, int32_t bad)
{
    if (value <= 0.0)
        return bad;
    return WriteAttrDouble(writer, name, value) != 0 ? QOB_E_FAIL : QOB_OK;
}

// A step equal to its cell size is not written.
int32_t WriteStep(IXmlWriter* writer, const char16_t* name, double step, double cell)
{
    // The comparison comes before the sign check. If step and cell are both still 0, this
    // succeeds, and the cell check further on reports 4110 instead of 4113.
    if (NearlyEqual(step, cell, kTolerance))
        return QOB_OK;
    return WritePositive(writer, name, step, kBadStep);
}

}  // namespace

CQOBPattern::~CQOBPattern()
{
    DestroyLayerList(m_cell);
}

void CQOBPattern::SetViewportOrg(double x, double y)
{
    m_origin[0] = x;
    m_origin[1] = y;
}

void CQOBPattern::SetCellWidth(double width)
{
    m_cellWidth = width;
    // The cell width serves as the step until a positive step exists. With no step set,
    // SetCellWidth(20) makes the step 20, which WriteStep then leaves out; a step of 25 set
    // earlier is kept and written.
    if (m_xStep <= 0.0)
        m_xStep = width;
}

void CQOBPattern::SetCellHeight(double height)
{
    m_cellHeight = height;
    if (m_yStep <= 0.0)
        m_yStep = height;
}

IQOBLayerList* CQOBPattern::GetCellContent()
{
    // Created on the first request with the document key held at that moment, so the key should be
    // set before. Without a graphic part the result is null.
    if (m_cell == nullptr && m_part != nullptr)
        m_cell = CreateLayerList(GetDocumentKey());
    return m_cell;
}

void CQOBPattern::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Patterns";
    element = u"Pattern";
}

int32_t CQOBPattern::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WritePatternElement(writer, this, subset, version);
}

void CQOBPattern::GetDependencies(std::vector<int32_t>& ids)
{
    CollectPlacedUnitIds(m_cell, ids);
}

void CQOBPattern::ReleaseHeldObjects()
{
    DestroyLayerList(m_cell);
    // Cleared so that the destructor does not destroy the same list again; a later GetCellContent
    // can then create a new one.
    m_cell = nullptr;
}

// Attributes first, then the graphic unit's children, then the cell. Checks run as the writing
// proceeds, so an error code can come back after part of the element has been written.
int32_t WritePatternElement(IXmlWriter* writer, CQOBPattern* pattern, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (pattern == nullptr || pattern->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    const CQOBPattern& p = *pattern;
    int32_t code = WriteGraphicUnitAttributes(writer, pattern->GetGraphicPart());
    if (code == QOB_OK)
        code = WritePositive(writer, u"Width", p.m_width, kBadSize);
    if (code == QOB_OK)
        code = WritePositive(writer, u"Height", p.m_height, kBadSize);
    if (code != QOB_OK)
        return code;
    // An origin within tolerance of 0 0 is left out; if either coordinate differs, both are
    // written.
    if ((!NearlyEqual(p.m_origin[0], 0.0, kTolerance) || !NearlyEqual(p.m_origin[1], 0.0, kTolerance)) &&
        WriteAttrPoint(writer, u"ViewportOrg", p.m_origin[0], p.m_origin[1]) != 0)
        return QOB_E_FAIL;
    code = WriteStep(writer, u"XStep", p.m_xStep, p.m_cellWidth);
    if (code == QOB_OK)
        code = WriteStep(writer, u"YStep", p.m_yStep, p.m_cellHeight);
    if (code != QOB_OK)
        return code;
    if (p.m_reflect != QOB_REFLECT_NONE) {
        const char16_t* word = ReflectWord(p.m_reflect);
        // A method other than the three known ones has no word and ends with 4112.
        if (word == nullptr)
            return kBadReflect;
        if (WriteAttrWord(writer, u"ReflectMethod", word) != 0)
            return QOB_E_FAIL;
    }
    code = WriteGraphicUnitChildren(writer, pattern->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;
    // The list is null if GetCellContent was never called or the held objects were released, and a
    // pattern cannot be written without it.
    if (p.m_cell == nullptr)
        return QOB_E_FAIL;
    if (writer->StartElement(u"CellContent") != 0)
        return QOB_E_FAIL;
    code = WritePositive(writer, u"CellWidth", p.m_cellWidth, kBadCell);
    if (code == QOB_OK)
        code = WritePositive(writer, u"CellHeight", p.m_cellHeight, kBadCell);
    if (code == QOB_OK)
        code = WriteLayerList(writer, p.m_cell, subset, version);
    if (code != QOB_OK)
        return code;
    return writer->EndElement(u"CellContent") != 0 ? QOB_E_FAIL : QOB_OK;
}

// A count of zero or less, or null values, leaves the previous contents in place, so this cannot
// be used to empty an array. Running out of memory does empty it. `values` must hold at least
// `count` numbers.
void CQOBFunction::Assign(std::vector<double>& array, int32_t count, const double* values)
{
    if (count <= 0 || values == nullptr)
        return;
    try {
        array.assign(values, values + count);
    } catch (const std::bad_alloc&) {
        array.clear();
    }
}

const QOBNamedBuffer* CQOBFunction::SetData(const QOBNamedBuffer* data)
{
    m_data.Assign(data);
    return m_data.get();
}

void CQOBFunction::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Functions";
    element = u"Function";
}

int32_t CQOBFunction::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteFunctionElement(writer, this);
}

int32_t WriteFunctionElement(IXmlWriter* writer, CQOBFunction* function)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (function == nullptr)
        return QOB_E_FAIL;
    return function->GetIdentity().WriteIdAttribute(writer);
}
