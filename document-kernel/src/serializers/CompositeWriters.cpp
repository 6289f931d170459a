/*
 * Writes composite graphic units and patterns: attributes first, then child elements, then the
 * nested page content through WriteLayers. Neither writer closes the outer element, and both
 * return at the first failure without closing the inner elements they have opened, so the output
 * is unusable after a nonzero result. Calls go straight to the XML writer, so their order is the
 * order of the output, and an attribute cannot be moved behind the first child. IDs of referenced
 * objects pass through FinalObjectId with the caller's context.
 */
#include "serializers/CompositeWriters.h"

#include <cmath>

#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/PageContentWriters.h"
#include "serializers/SerializationFrame.h"
#include "serializers/UnitWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

bool IsChannelDepth(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32; }

// The alpha array of a mask; before 1.2 a size equal to the unit's rounded
// up is left out.
int32_t WriteAlphaArray(IXmlWriter* writer, const CQuirAlphaArray& alpha, const CQuirCompositeGraphicUnit& unit,
                        int32_t version)
{
    // From 1.2 on, both sizes are required and must be positive. Before that, they are compared
    // with the unit's size: for a unit 99.2 wide, an array width of 100 is left out and one of 101
    // is written.
    if (version >= 0x102) {
        if (alpha.Width <= 0 || alpha.Height <= 0)
            return 1110;
        if (WriteAttributeInt(writer, u"Width", alpha.Width) != 0 || WriteAttributeInt(writer, u"Height", alpha.Height) != 0)
            return ZEM_E_FAIL;
    } else {
        if (static_cast<double>(alpha.Width) != std::ceil(unit.Width) &&
            WriteAttributeInt(writer, u"Width", alpha.Width) != 0)
            return ZEM_E_FAIL;
        if (static_cast<double>(alpha.Height) != std::ceil(unit.Height) &&
            WriteAttributeInt(writer, u"Height", alpha.Height) != 0)
            return ZEM_E_FAIL;
    }
    // Any other depth, such as 24, is refused with the same code as missing data.
    if (!IsChannelDepth(alpha.BitsPerChannel) || alpha.Data.IsEmpty())
        return 1111;
    if (WriteAttributeInt(writer, u"BitsPerChannel", alpha.BitsPerChannel) != 0 ||
        WriteAttributeString(writer, u"Data", alpha.Data) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

int32_t WriteMask(IXmlWriter* writer, const CQuirCompositeGraphicUnit& unit, const CQuirFileContext* context,
                  int32_t subset, int32_t version)
{
    const CQuirMask& mask = *unit.Mask;
    // An image wins over an alpha array, but only if it was resolved, has a nonzero ID and the
    // subset is not 1. Otherwise the alpha array is used, and a mask without one writes nothing
    // and still answers 0.
    if (unit.MaskImageObject && mask.Image != 0 && subset != 1) {
        if (writer->StartElement(u"Mask") != 0 ||
            WriteLongElement(writer, u"Image", FinalObjectId(mask.Image, context)) != 0 ||
            writer->EndElement(u"Mask") != 0)
            return ZEM_E_FAIL;
        return ZEM_OK;
    }
    if (!mask.AlphaArray)
        return ZEM_OK;
    if (writer->StartElement(u"Mask") != 0 || writer->StartElement(u"AlphaArray") != 0)
        return ZEM_E_FAIL;
    if (int32_t code = WriteAlphaArray(writer, *mask.AlphaArray, unit, version); code != 0)
        return code;
    return writer->EndElement(u"AlphaArray") != 0 || writer->EndElement(u"Mask") != 0 ? ZEM_E_FAIL : ZEM_OK;
}

// A missing node and an empty name both count as success and write nothing.
int32_t WriteNamedChild(IXmlWriter* writer, const char16_t* name, const CQuirNamedNode* node)
{
    if (!node || node->Name().IsEmpty())
        return ZEM_OK;
    return WriteTextElement(writer, name, node->Name()) != 0 ? ZEM_E_FAIL : ZEM_OK;
}

}  // namespace

int32_t WriteCompositeUnitElement(IXmlWriter* writer, const CQuirCompositeGraphicUnit& unit,
                                  const CQuirFileContext* context, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (int32_t code = WriteGraphicAttributes(writer, unit, context); code != 0)
        return code;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(unit.Width > 0) || !(unit.Height > 0))
        return 1110;
    if (WriteRealAttribute(writer, u"Width", unit.Width) != 0 || WriteRealAttribute(writer, u"Height", unit.Height) != 0)
        return ZEM_E_FAIL;
    if (int32_t code = WriteGraphicChildren(writer, unit, subset, version); code != 0)
        return code;
    if (!unit.Res.IsEmpty() && WriteTextElement(writer, u"Res", unit.Res) != 0)
        return ZEM_E_FAIL;
    if (WriteNamedChild(writer, u"Thumbnail", unit.Thumbnail.get()) != 0 ||
        WriteNamedChild(writer, u"Substitution", unit.Substitution.get()) != 0)
        return ZEM_E_FAIL;
    // Subset 1 drops the function reference silently, just as WriteMask drops a mask image for it.
    if (subset != 1 && unit.Function != 0 &&
        WriteLongElement(writer, u"Function", FinalObjectId(unit.Function, context)) != 0)
        return ZEM_E_FAIL;
    if (unit.Mask)
        if (int32_t code = WriteMask(writer, unit, context, subset, version); code != 0)
            return code;
    // Content is required, but its absence is noticed only here, after the attributes and the
    // other children have gone out.
    if (!unit.Content)
        return ZEM_E_FAIL;
    int32_t code = writer->StartElement(u"Content");
    // The code of WriteLayers is passed on as it is, so the caller sees the specific reason and
    // not a general 1.
    if (code == 0)
        code = WriteLayers(writer, *unit.Content, context, subset, version);
    if (code == 0)
        code = writer->EndElement(u"Content");
    return code;
}

int32_t WritePatternElement(IXmlWriter* writer, const CQuirPattern& pattern, const CQuirFileContext* context,
                            int32_t subset, int32_t version)
{
    static const char16_t* const kReflect[] = {u"Row", u"Column", u"RowAndColumn"};
    if (!writer)
        return ZEM_E_INVALID_ARG;
    const CQuirCellContent* cell = pattern.CellContent.get();
    // Checked before any output, since the step comparisons below also read the cell's size.
    if (!cell)
        return ZEM_E_FAIL;
    if (int32_t code = WriteGraphicAttributes(writer, pattern, context); code != 0)
        return code;
    if (!(pattern.Width > 0) || !(pattern.Height > 0))
        return 1080;
    if (WriteRealAttribute(writer, u"Width", pattern.Width) != 0 ||
        WriteRealAttribute(writer, u"Height", pattern.Height) != 0)
        return ZEM_E_FAIL;
    if (pattern.ViewportOrg.x != 0 || pattern.ViewportOrg.y != 0) {
        int32_t code = writer->BeginAttribute(u"ViewportOrg");
        if (code == 0)
            code = writer->WritePoint(pattern.ViewportOrg.x, pattern.ViewportOrg.y);
        // EndAttribute stands first in the condition so that it runs even when writing the point
        // failed; either failure then gives 1.
        if (writer->EndAttribute() != 0 || code != 0)
            return ZEM_E_FAIL;
    }
    // A step is written only if it differs from the cell size by more than 0.0001: with a
    // CellWidth of 10, an XStep of 10.00005 is left out and 10.5 is written. A missing, zero or
    // negative step is left out too.
    if (pattern.XStep && *pattern.XStep > 0 && std::fabs(*pattern.XStep - cell->CellWidth) > 0.0001 &&
        WriteRealAttribute(writer, u"XStep", *pattern.XStep) != 0)
        return ZEM_E_FAIL;
    if (pattern.YStep && *pattern.YStep > 0 && std::fabs(*pattern.YStep - cell->CellHeight) > 0.0001 &&
        WriteRealAttribute(writer, u"YStep", *pattern.YStep) != 0)
        return ZEM_E_FAIL;
    // Methods 1 to 3 map to entries 0 to 2 of the table; any other value leaves the attribute out.
    if (pattern.ReflectMethod >= 1 && pattern.ReflectMethod <= 3 &&
        WriteAttributeText(writer, u"ReflectMethod", kReflect[pattern.ReflectMethod - 1]) != 0)
        return ZEM_E_FAIL;
    if (int32_t code = WriteGraphicChildren(writer, pattern, subset, version); code != 0)
        return code;
    if (writer->StartElement(u"CellContent") != 0)
        return ZEM_E_FAIL;
    // CellContent is already open when a cell size that is not positive is refused with 1081, so
    // the element remains unclosed.
    if (!(cell->CellWidth > 0) || !(cell->CellHeight > 0))
        return 1081;
    if (WriteRealAttribute(writer, u"CellWidth", cell->CellWidth) != 0 ||
        WriteRealAttribute(writer, u"CellHeight", cell->CellHeight) != 0)
        return ZEM_E_FAIL;
    int32_t code = WriteLayers(writer, *cell, context, subset, version);
    if (code == 0)
        code = writer->EndElement(u"CellContent");
    return code;
}
