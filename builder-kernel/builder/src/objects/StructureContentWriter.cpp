// Writing pieces, markers, ruby groups and reference object lists for the
// version of the save.
#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "objects/ObjectXml.h"
#include "objects/StructureContentObjects.h"
#include "qob/QOBReturnCodes.h"
#include "qob/QOBTypes.h"

namespace {

// Returned when a piece uses something that can be written only for QOB_VERSION_12: alternative
// text, a reference list, or the ascent, combined lines and horizontal-in-vertical settings.
constexpr int32_t kPieceVersion = 4264;
constexpr int32_t kBadWrapping = 4266;
constexpr int32_t kBadAdvAttr = 4267;
constexpr int32_t kBadPieceType = 4268;
constexpr int32_t kBadPieceAlign = 4269;
constexpr int32_t kBadMarkerType = 4275;
constexpr int32_t kBadMarkerValue = 4276;
constexpr int32_t kBadRubyAlign = 4277;
constexpr int32_t kBadRubyPosition = 4278;
constexpr int32_t kNoRuby = 4279;

// Folds any nonzero code of the XML writer into QOB_E_FAIL, which keeps output errors apart from
// the codes above that name bad content.
int32_t Fail(int32_t writerCode)
{
    return writerCode != 0 ? QOB_E_FAIL : QOB_OK;
}

// Gives the name for a piece type, or null when the type can't be written for this version. The
// table starts at type 1, so type 2 reads kNames[1], "Graph", and type 18 reads kNames[17],
// "Ruby". Type 1 has no name because WritePiece leaves it out.
const char16_t* PieceTypeName(int32_t type, int32_t version)
{
    static const char16_t* const kNames[] = {
        nullptr,      u"Graph",     u"Image",      u"Table",      u"List",        u"Heading",
        u"Header",    u"Footer",    u"FootNote",   u"TableNote",  u"FigureNote",  u"Formula",
        u"Quote",     u"Link",      u"Superscript", u"Subscript", u"SubParagraph", u"Ruby"};
    if (type < 2 || type > 18)
        return nullptr;
    // List, Heading, Superscript and Subscript are accepted for QOB_VERSION_12 alone, while Ruby,
    // tested next, is accepted for the other versions only.
    const bool onlyNewest = type == 5 || type == 6 || type == 15 || type == 16;
    if (onlyNewest && version != QOB_VERSION_12)
        return nullptr;
    if (type == 18 && version == QOB_VERSION_12)
        return nullptr;
    return kNames[type - 1];
}

int32_t WriteIntList(IXmlWriter* writer, const char16_t* name, const std::vector<int32_t>& ids)
{
    CWideString text;
    FormatIntArray(ids, text);
    return Fail(WriteAttributeString(writer, name, text));
}

// Attributes go first and child elements after them, since XML keeps attributes in the start tag.
// Wrapping can be written for any version; the other settings need QOB_VERSION_12 and are refused
// before the element is opened.
int32_t WriteAdvAttr(IXmlWriter* writer, const PieceAdvAttr& attr, int32_t version)
{
    if (version != QOB_VERSION_12 && (attr.ascent != 1000 || attr.combineLines || attr.horizontalInVertical))
        return kPieceVersion;
    if (writer->StartElement(u"AdvAttr") != 0)
        return QOB_E_FAIL;
    switch (attr.wrapping) {
    case 0:
        if (WriteAttrWord(writer, u"Wrapping", u"Around") != 0)
            return QOB_E_FAIL;
        break;
    // Wrapping 1 is expressed by leaving the attribute out.
    case 1: break;
    case 2:
        if (WriteAttrWord(writer, u"Wrapping", u"Follow") != 0)
            return QOB_E_FAIL;
        break;
    default: return kBadWrapping;
    }
    if (attr.ascent != 1000 && WriteAttributeInt(writer, u"Ascent", attr.ascent) != 0)
        return QOB_E_FAIL;
    // The line count matters only when lines are combined; then it must be 2 or 3, and any other
    // count gives kBadAdvAttr.
    if (attr.combineLines) {
        if (attr.lineCount != 2 && attr.lineCount != 3)
            return kBadAdvAttr;
        if (writer->StartElement(u"CombineLines") != 0 || WriteAttributeInt(writer, u"LineCount", attr.lineCount) != 0 ||
            writer->EndElement(u"CombineLines") != 0)
            return QOB_E_FAIL;
    }
    if (attr.horizontalInVertical &&
        (writer->StartElement(u"HorizontalInVertical") != 0 || WriteAttrBool(writer, u"FitLine", attr.fitLine) != 0 ||
         writer->EndElement(u"HorizontalInVertical") != 0))
        return QOB_E_FAIL;
    return Fail(writer->EndElement(u"AdvAttr"));
}

// Wraps a reference list in an element of the given name. On an error the element stays open, and
// the callers here return the code at once without writing more.
int32_t WriteListElement(IXmlWriter* writer, const char16_t* name, CQOBReferenceObjList* list, int32_t version)
{
    if (writer->StartElement(name) != 0)
        return QOB_E_FAIL;
    int32_t code = WriteReferenceObjList(writer, list, version);
    if (code != QOB_OK)
        return code;
    return Fail(writer->EndElement(name));
}

}  // namespace

// Writes the attributes that differ from their initial values, then "AdvAttr" if it was set, and
// last either the reference list or the page block list. It stops at the first error, with what
// was written so far already in the output.
int32_t WritePiece(IXmlWriter* writer, CQOBPiece* piece, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (piece == nullptr)
        return QOB_E_FAIL;
    if (!piece->m_name.IsEmpty() && WriteAttributeString(writer, u"Name", piece->m_name) != 0)
        return QOB_E_FAIL;
    if (piece->m_type != 1) {
        const char16_t* type = PieceTypeName(piece->m_type, version);
        if (type == nullptr)
            return kBadPieceType;
        if (WriteAttrWord(writer, u"Type", type) != 0)
            return QOB_E_FAIL;
    }
    if (piece->m_styleId != 0 && WriteAttrLong(writer, u"StyleID", piece->m_styleId) != 0)
        return QOB_E_FAIL;
    // Values above 1 are written too, as true; 0 is written as false and 1 is left out.
    if (piece->m_visible != 1 && WriteAttrBool(writer, u"Visible", piece->m_visible != 0) != 0)
        return QOB_E_FAIL;
    // Alignment 0 is the default and is not written; anything outside 0 to 2 is refused.
    switch (piece->m_align) {
    case 0: break;
    case 1:
        if (WriteAttrWord(writer, u"Align", u"Right") != 0)
            return QOB_E_FAIL;
        break;
    case 2:
        if (WriteAttrWord(writer, u"Align", u"Center") != 0)
            return QOB_E_FAIL;
        break;
    default: return kBadPieceAlign;
    }
    if (piece->m_alternativeId != 0 && WriteAttrLong(writer, u"Alternative", piece->m_alternativeId) != 0)
        return QOB_E_FAIL;
    if (!piece->m_alternativeText.IsEmpty()) {
        if (version != QOB_VERSION_12)
            return kPieceVersion;
        if (WriteAttributeString(writer, u"AlternativeText", piece->m_alternativeText) != 0)
            return QOB_E_FAIL;
    }
    // Child elements start here, so a new attribute of the piece has to be written above this
    // point.
    if (piece->m_advAttr) {
        int32_t code = WriteAdvAttr(writer, *piece->m_advAttr, version);
        if (code != QOB_OK)
            return code;
    }
    // The existence of the list decides, not its content: an empty one still produces
    // "ReferenceObjList" and still needs QOB_VERSION_12.
    if (piece->m_references) {
        if (version != QOB_VERSION_12)
            return kPieceVersion;
        return WriteListElement(writer, u"ReferenceObjList", piece->m_references.get(), version);
    }
    // Without a reference list the block list is written in every case, even when no block was
    // added.
    CWideString blocks;
    FormatIntArray(piece->m_pageBlocks, blocks);
    return Fail(WriteTextElement(writer, u"ReferenceBlockList", blocks));
}

// Writes both attributes for every marker and leaves no default out. The version plays no part in
// the checks.
int32_t WriteMarker(IXmlWriter* writer, CQOBMarker* marker, int32_t version)
{
    static const char16_t* const kTypes[] = {u"Space", u"Tab", u"NewLine", u"NewParagraph", u"NewPage"};
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (marker == nullptr)
        return QOB_E_FAIL;
    const int32_t type = marker->GetType();
    const int32_t value = marker->GetValue();
    if (type < 1 || type > 5)
        return kBadMarkerType;
    if (WriteAttrWord(writer, u"Type", kTypes[type - 1]) != 0)
        return QOB_E_FAIL;
    // Space and Tab, types 1 and 2, take any value from 0 up; the three break types take 0 or 1.
    // So type 1 with value 5 is written, while type 3 with value 5 gives kBadMarkerValue.
    const bool valueOk = type <= 2 ? value >= 0 : (value == 0 || value == 1);
    if (!valueOk)
        return kBadMarkerValue;
    return Fail(WriteAttributeInt(writer, u"Value", value));
}

// Ruby groups exist for QOB_VERSION_12 alone; for another version the result is the general
// QOB_E_FAIL and not a version code.
int32_t WriteRubyGroup(IXmlWriter* writer, CQOBRubyGroup* group, int32_t version)
{
    static const char16_t* const kAligns[] = {u"Left", u"Right", u"DistributeLetter", u"DistributeSpace"};
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (group == nullptr || version != QOB_VERSION_12)
        return QOB_E_FAIL;
    const int32_t align = group->GetAlign();
    // The upper bound matches kAligns, which is read at align - 1: 3 gives kAligns[2],
    // "DistributeLetter", and 4 the last name. Alignment 0 is not written.
    if (align < 0 || align > 4)
        return kBadRubyAlign;
    if (align != 0 && WriteAttrWord(writer, u"Align", kAligns[align - 1]) != 0)
        return QOB_E_FAIL;
    if (group->GetPosition() != 0) {
        if (group->GetPosition() != 1)
            return kBadRubyPosition;
        if (WriteAttrWord(writer, u"Position", u"After") != 0)
            return QOB_E_FAIL;
    }
    // A group without rubies is an error, not an empty element. As the attributes have already
    // gone out, the caller must give up the element on this code.
    if (group->GetRubies().empty())
        return kNoRuby;
    for (const CQOBRubyGroup::Ruby& ruby : group->GetRubies()) {
        if (writer->StartElement(u"Ruby") != 0)
            return QOB_E_FAIL;
        // Guide text comes before base, and the base is tried only when the guide text succeeded.
        // Empty lists still give both elements.
        int32_t code = WriteListElement(writer, u"GuideText", ruby.guideText.get(), version);
        if (code == QOB_OK)
            code = WriteListElement(writer, u"Base", ruby.base.get(), version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Ruby") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

// Serves three parents through WriteListElement: the piece's "ReferenceObjList" and the
// "GuideText" and "Base" of a ruby. An empty list is valid and writes nothing.
int32_t WriteReferenceObjList(IXmlWriter* writer, CQOBReferenceObjList* list, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (list == nullptr || version != QOB_VERSION_12)
        return QOB_E_FAIL;
    for (const ReferenceObjEntry& entry : list->GetEntries()) {
        if (writer->StartElement(u"ReferenceObj") != 0 || WriteAttrLong(writer, u"StyleID", entry.styleId) != 0)
            return QOB_E_FAIL;
        int32_t code = WriteIntList(writer, u"RefIDList", entry.ids);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"ReferenceObj") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}
