/*
 * Writes page content as nested XML: layers hold page blocks, blocks hold page objects and further
 * blocks, and objects hold clip sets. At each level the caller or a small wrapper opens and closes
 * the element, while a content function writes the attributes and then the children. The subset
 * and version are handed down unchanged and decide which attributes and objects appear. The first
 * failure stops the output and travels up as the result.
 */
#include "serializers/PageContentWriters.h"

#include <cmath>

#include "base/XmlWriter.h"
#include "model/ModelUtilities.h"
#include "model/QuirGraphics.h"
#include "parts/PageContent.h"
#include "serializers/SerializationFrame.h"
#include "serializers/UnitWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// Tests against kSubsetA take features away, tests against kSubsetFull grant them. A subset equal
// to neither therefore gets layouts and anchor names, but no custom tags in blocks and layers and
// no Form layer type.
constexpr int32_t kSubsetA = 1;
constexpr int32_t kSubsetFull = 16;

// Tests the four edges, not the area: a box with all edges at 10 has no size but does not count as
// zero.
bool IsZeroBox(const CGeoRect& box)
{
    return std::fabs(box.left) <= 0.0001 && std::fabs(box.top) <= 0.0001 && std::fabs(box.right) <= 0.0001 &&
           std::fabs(box.bottom) <= 0.0001;
}

int32_t WriteMatrixAttribute(IXmlWriter* writer, const char16_t* name, const CFloatMatrix& m)
{
    const float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteMatrix(values);
    // EndAttribute stands first in the condition so that it runs even when beginning or writing
    // the attribute failed. Either failure is reported as the same general code.
    return writer->EndAttribute() != 0 || code != 0 ? ZEM_E_FAIL : ZEM_OK;
}

int32_t WriteRectAttribute(IXmlWriter* writer, const char16_t* name, const CGeoRect& box)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteRect(box);
    return writer->EndAttribute() != 0 || code != 0 ? ZEM_E_FAIL : ZEM_OK;
}

// VerticalLayout (2) is what a missing word reads as: it writes nothing.
const char16_t* LayoutWord(int32_t layout)
{
    switch (layout) {
    case 0:
        return u"CanvasLayout";
    case 1:
        return u"HorizonLayout";
    case 3:
        return u"WrapLayout";
    default:
        return nullptr;
    }
}

// Null means that no Type attribute is written; the layer and its blocks still are. This covers a
// Form layer outside the full subset, a custom type without a name, and unknown numbers.
const char16_t* LayerTypeWord(const QuirLayerType& type, int32_t subset)
{
    switch (type.type) {
    case 0:
        return u"Annotation";
    case 1:
        return subset == kSubsetFull ? u"Form" : nullptr;
    case 2:
        return u"Foreground";
    case 3:
        return type.customName.IsEmpty() ? nullptr : type.customName.GetText();
    case 5:
        return u"Background";
    default:
        return nullptr;
    }
}

// The stored boundary, or the one computed from the unit when none was
// read (the page object caches it, as drawing does).
CGeoRect WrittenBoundary(const CQuirPageObject& object)
{
    if (!IsZeroBox(object.Boundary))
        return object.Boundary;
    // The cast is needed because computing the boundary takes a mutable object. Writing can thus
    // update the cached boundary of an object that the callers pass as const.
    return GetPageObjectBoundary(const_cast<CQuirPageObject&>(object));
}

int32_t WriteCustomTags(IXmlWriter* writer, const std::vector<CQuirCustomTag>& tags, int32_t subset)
{
    if (subset != kSubsetFull)
        return ZEM_OK;
    for (const CQuirCustomTag& tag : tags) {
        // The tag's ID goes out as stored, without the context that object IDs are passed through.
        if (writer->StartElement(u"CustomTag") != 0 || WriteAttrLong(writer, u"ID", tag.ID) != 0 ||
            writer->EndElement(u"CustomTag") != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

}  // namespace

int32_t WriteClipAreas(IXmlWriter* writer, const CQuirClips* clips, const CQuirFileContext* context,
                       int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // An empty clip set is an error rather than an empty element, so one null or empty entry among
    // an object's clips fails the whole page object.
    if (!clips || clips->Area.empty())
        return ZEM_E_FAIL;
    for (const CQuirClipArea& area : clips->Area) {
        if (writer->StartElement(u"Area") != 0)
            return ZEM_E_FAIL;
        // The matrix needs a target of 1.1 or later and is left out when it is the identity.
        // DrawParam is likewise optional, with 0 meaning none, whereas the PageObject reference is
        // written unconditionally.
        if (version >= 0x101 && !IsIdentityMatrix(area.CTM) && WriteMatrixAttribute(writer, u"CTM", area.CTM) != 0)
            return ZEM_E_FAIL;
        if (area.DrawParam != 0 && WriteObjectRefAttribute(writer, u"DrawParam", area.DrawParam, context) != 0)
            return ZEM_E_FAIL;
        if (WriteObjectRefAttribute(writer, u"PageObject", area.PageObject, context) != 0 ||
            writer->EndElement(u"Area") != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

int32_t WritePageObjectContent(IXmlWriter* writer, const CQuirPageObject& object, const CQuirFileContext* context,
                               int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // A 1.0 target gets page objects without an ID.
    if (version >= 0x101 && WriteObjectIdAttribute(writer, object.ID, context) != 0)
        return ZEM_E_FAIL;
    // The unit's current ID: a unit renumbered since it was read is named by
    // its new number.
    if (!object.Unit || object.Unit->ID == 0)
        return ZEM_E_FAIL;
    if (WriteObjectRefAttribute(writer, u"BaseRef", object.Unit->ID, context) != 0)
        return ZEM_E_FAIL;
    if (!IsIdentityMatrix(object.CTM) && WriteMatrixAttribute(writer, u"CTM", object.CTM) != 0)
        return ZEM_E_FAIL;
    // The boundary depends on the version: 1.0 has it for every object, 1.1 for none, and 1.2 or
    // later just for objects whose unit has an annotation.
    const bool boundary = version == 0x100 || (version >= 0x102 && object.Unit->Annot);
    if (boundary && WriteRectAttribute(writer, u"Boundary", WrittenBoundary(object)) != 0)
        return ZEM_E_FAIL;
    // The ID is taken from the resolved draw parameter object; without such an object the
    // attribute is left out.
    const int32_t drawParamId = object.DrawParamObject ? object.DrawParamObject->ID : 0;
    if (drawParamId != 0 && WriteObjectRefAttribute(writer, u"DrawParam", drawParamId, context) != 0)
        return ZEM_E_FAIL;
    if (subset != kSubsetA && object.AnchorName && !object.AnchorName->IsEmpty() &&
        WriteAttributeString(writer, u"AnchorName", *object.AnchorName) != 0)
        return ZEM_E_FAIL;
    // Each clip set becomes its own Clips element. These are children, so they have to follow
    // every attribute above.
    for (const auto& clips : object.Clips) {
        int32_t code = writer->StartElement(u"Clips");
        if (code == 0)
            code = WriteClipAreas(writer, clips.get(), context, version);
        if (code == 0)
            code = writer->EndElement(u"Clips");
        if (code != 0)
            return code;
    }
    return ZEM_OK;
}

namespace {

// Opens and closes the element around a block's content. Layers use it for their top blocks, and
// WritePageBlockContent uses it for nested ones, which makes the two functions mutually recursive.
int32_t WritePageBlockElement(IXmlWriter* writer, const CQuirPageBlock& block, const CQuirFileContext* context,
                              int32_t subset, int32_t version)
{
    int32_t code = writer->StartElement(u"PageBlock");
    if (code == 0)
        code = WritePageBlockContent(writer, block, context, subset, version);
    if (code == 0)
        code = writer->EndElement(u"PageBlock");
    return code;
}

}  // namespace

int32_t WritePageBlockContent(IXmlWriter* writer, const CQuirPageBlock& block, const CQuirFileContext* context,
                              int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (WriteObjectIdAttribute(writer, block.ID, context) != 0)
        return ZEM_E_FAIL;
    // A 1.0 target gets the box even when it is zero; later versions omit a zero box. Unlike a
    // page object's boundary, it is written as stored and never computed.
    if ((version == 0x100 || !IsZeroBox(block.Boundary)) && WriteRectAttribute(writer, u"Boundary", block.Boundary) != 0)
        return ZEM_E_FAIL;
    if (subset != kSubsetA) {
        // Flag values other than 1 and 2 write no attribute.
        const char16_t* flag = block.Flag == 1 ? u"ReflowAsBlock" : block.Flag == 2 ? u"NotReflow" : nullptr;
        if (flag && WriteAttributeText(writer, u"Flag", flag) != 0)
            return ZEM_E_FAIL;
        if (const char16_t* layout = LayoutWord(block.Layout); layout && WriteAttributeText(writer, u"Layout", layout) != 0)
            return ZEM_E_FAIL;
        if (version > 0x100 && block.AnchorName && !block.AnchorName->IsEmpty() &&
            WriteAttributeString(writer, u"AnchorName", *block.AnchorName) != 0)
            return ZEM_E_FAIL;
    }
    if (WriteCustomTags(writer, block.CustomTag, subset) != 0)
        return ZEM_E_FAIL;
    // Both callbacks share this code because they return nothing and cannot stop the visit
    // themselves. After the first failure the remaining children are still visited, but each call
    // does nothing, so the first error is the one returned.
    int32_t code = 0;
    block.VisitChildren(
        [&](const CQuirPageObject& object) {
            if (code != 0 || !IsUnitPlaceable(object.Unit, subset, version))
                return;
            code = writer->StartElement(u"PageObject");
            if (code == 0)
                code = WritePageObjectContent(writer, object, context, subset, version);
            if (code == 0)
                code = writer->EndElement(u"PageObject");
        },
        [&](const CQuirPageBlock& nested) {
            // Nested blocks are written at their place in the visit, which keeps them in sequence
            // with the page objects around them.
            if (code == 0)
                code = WritePageBlockElement(writer, nested, context, subset, version);
        });
    return code;
}

int32_t WriteLayerContent(IXmlWriter* writer, const CQuirLayer& layer, const CQuirFileContext* context,
                          int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (const char16_t* type = LayerTypeWord(layer.Type, subset); type && WriteAttributeText(writer, u"Type", type) != 0)
        return ZEM_E_FAIL;
    // Here the draw parameter is a plain ID, with 0 for none, not a resolved object as in a page
    // object.
    if (layer.DrawParam != 0 && WriteObjectRefAttribute(writer, u"DrawParam", layer.DrawParam, context) != 0)
        return ZEM_E_FAIL;
    if (subset != kSubsetA) {
        if (const char16_t* layout = LayoutWord(layer.Layout); layout && WriteAttributeText(writer, u"Layout", layout) != 0)
            return ZEM_E_FAIL;
    }
    if (WriteCustomTags(writer, layer.CustomTag, subset) != 0)
        return ZEM_E_FAIL;
    // Null slots are skipped without an error; a block that fails ends the layer with its own
    // code.
    for (const auto& block : layer.PageBlock) {
        if (!block)
            continue;
        if (int32_t code = WritePageBlockElement(writer, *block, context, subset, version); code != 0)
            return code;
    }
    return ZEM_OK;
}

int32_t WriteLayers(IXmlWriter* writer, const CQuirContent& content, const CQuirFileContext* context,
                    int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    for (size_t i = 0; i < content.CustomTag.size(); ++i)
        if (writer->StartElement(u"CustomTag") != 0 || writer->EndElement(u"CustomTag") != 0)
            return ZEM_E_FAIL;
    // Layers keep their stored order, and null slots are skipped. A layer without blocks still
    // gets its element.
    for (const auto& layer : content.Layer) {
        if (!layer)
            continue;
        int32_t code = writer->StartElement(u"Layer");
        if (code == 0)
            code = WriteLayerContent(writer, *layer, context, subset, version);
        if (code == 0)
            code = writer->EndElement(u"Layer");
        if (code != 0)
            return code;
    }
    return ZEM_OK;
}
