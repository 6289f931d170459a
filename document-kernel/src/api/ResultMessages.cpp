// The message texts of the result codes, one table per range, searched in
// order; the first row with the code wins. The general, package and stream
// tables are the ones the builder kernel reports too; texts are narrow and
// read with the process's ANSI code page.
#include "api/ResultMessages.h"

#include <string>
#include <string_view>

#include "platform/CodePage.h"
#include "shared/ReturnCodeRows.h"

namespace zem {
namespace {

// Rows of the XML and model range, ascending from 1001 to 1261 with gaps: 1012 is followed by
// 1021, so 1013 finds nothing here. The lookup is given no row count, so the last row, -1 with a
// null text, marks the end, and new rows belong before it. A code should stand here once, since a
// second row with the same code would never be reached. The texts are plain ASCII, which the usual
// ANSI code pages read alike; other characters would come out differently from one process code
// page to another.
constexpr ReturnCodeRow kXmlModelMessages[] = {
    {1001, "Generic XML parsing error."},
    {1002, "XML attribute is unexpected."},
    {1003, "XML element is unexpected."},
    {1004, "XML text node is unexpected."},
    {1005, "XML attribute is deprecated."},
    {1006, "XML element is deprecated."},
    {1007, "Duplicated XML attribute."},
    {1008, "Duplicated XML element."},
    {1009, "Missing required XML attribute."},
    {1010, "Missing required XML element."},
    {1011, "Missing required XML text."},
    {1012, "XML file is not well-formed."},
    {1021, "Invalid XML root element."},
    {1022, "Error when parsing XML attribute."},
    {1023, "Error when parsing XML element."},
    {1024, "Error when parsing XML text node."},
    {1030, "Text object has specified invalid Font. Default font is used."},
    {1031, "Text object contains error in CGTransform."},
    {1032, "Text object has invalid Size."},
    {1040, "ColorSpace object has an empty Palette."},
    {1041, "ColorSpace object has unmatched color count in palette."},
    {1050, "Embedded Font Cluster has invalid filename."},
    {1051, "Error when parsing font in Embedded Font Cluster."},
    {1052, "Font object has specified invalid Embedded Font Cluster."},
    {1053, "Font object has specified invalid Size."},
    {1054, "Font object has no name."},
    {1060, "Path object contains no data."},
    {1061, "Path object has no Start point."},
    {1062, "Path object has invalid AbbreviatedData."},
    {1063, "Path object has invalid Width/Height in Rect operation."},
    {1064, "Path object has invalid Radius in Ellipse operation."},
    {1065, "Path object has invalid Eccentricity in Ellipse operation."},
    {1070, "Shading object has specified invalid ColorSpace."},
    {1071, "Shading object has insufficient data."},
    {1072, "Shading object has redundant data."},
    {1073, "Radial Shading object has invalid Eccentricity."},
    {1080, "Pattern object has invalid Size."},
    {1081, "Pattern object has invalid Cell data."},
    {1082, "Pattern object has invalid Step."},
    {1090, "Action object has no Action Type."},
    {1091, "Action object has no Area in Region."},
    {1092, "Action object has no FileLoc."},
    {1093, "Action object has no URL."},
    {1094, "Action object has no Script."},
    {1100, "Video object has invalid Border style."},
    {1101, "Video object has invalid Poster data."},
    {1102, "Video object has invalid UnitSize data."},
    {1103, "Video object has invalid Size data."},
    {1104, "Video object has invalid FileLoc data."},
    {1110, "Composite Graphic Unit has invalid Size."},
    {1111, "Composite Graphic Unit has invalid Mask."},
    {1120, "Image File Cluster has invalid filename."},
    {1121, "Error when parsing Image File Cluster."},
    {1122, "Image object has invalid Data."},
    {1123, "Image object has invalid Size."},
    {1124, "Image object has invalid UnitSize."},
    {1130, "GraphicRef is referring invalid GraphicUnit."},
    {1131, "GraphicRef is referring invalid DrawParam."},
    {1132, "Clip is referring invalid GraphicUnit."},
    {1133, "Clip is referring invalid DrawParam."},
    {1134, "Script object is referring invalid Script."},
    {1135, "GraphicRef has invalid Boundary."},
    {1140, "Forms contains no Form."},
    {1141, "Form has no Name."},
    {1142, "Form has no FormData."},
    {1143, "Form has no DefaultFormData."},
    {1144, "Form has invalid FormData."},
    {1145, "Form has invalid DefaultFormData."},
    {1146, "Form has duplicated Name with another one."},
    {1147, "Form has invalid characters in Name."},
    {1150, "ControlStyle has no Name."},
    {1151, "ControlStyle is invalid."},
    {1152, "ControlStyle has duplicated Name with another one."},
    {1160, "Control references invalid TextObj in Caption."},
    {1161, "RadioGroup has no Radio element."},
    {1162, "DropdownList has no Item."},
    {1163, "ListBox has no Item."},
    {1164, "Control missing Binding."},
    {1165, "Size of control is invalid"},
    {1166, "DropdownList has invalid ItemHeight."},
    {1167, "ListBox has invalid ItemHeight."},
    {1170, "Invalid Resource file."},
    {1171, "Resource contains duplicate Unit ID."},
    {1180, "Failed to parse Document root."},
    {1181, "Invalid Structure Root."},
    {1182, "Missing DocRoot Loc."},
    {1190, "Piece has no Reference Block List or Reference Obj List."},
    {1191, "StyleTable missing Loc."},
    {1192, "Marker Value error."},
    {1193, "Piece has invalid LineCount in CombineLines."},
    {1200, "Table has error Size."},
    {1201, "Table has error Grid Size."},
    {1202, "Table has error Row data."},
    {1210, "ColorSpace has error BPC."},
    {1211, "ColorSpace has invalid BPC. Using default BPC."},
    {1220, "Animation missing To or By."},
    {1221, "Animation has no Attribute Name."},
    {1222, "Animation has no corresponding GraphicREF."},
    {1223, "Animation has invalid Animation OP."},
    {1240, "Audio has error Size."},
    {1241, "Audio has no File Loc."},
    {1250, "Outline has no Title."},
    {1260, "Annotation has no Modify Date."},
    {1261, "Annotation has no Creator."},
    {-1, nullptr},
};

// Rows of the parts and security range. They are not sorted: 3998 and 3997 stand before 3001, so
// the search has to go row by row and a binary search would miss codes. The range has gaps too,
// for example 3004 between 3003 and 3005. The end row follows the same rule as in the table above.
constexpr ReturnCodeRow kPartMessages[] = {
    {3998, "Failed to create XML Document."},
    {3997, "Failed to create XML Node."},
    {3001, "Invalid QUIR subset."},
    {3002, "Invalid QUIR version."},
    {3003, "ExtensionPart does not exist."},
    {3005, "GraphicREF does not exist."},
    {3020, "Missing DigestMethod in Security."},
    {3021, "Missing EncryptMethod in Security."},
    {3022, "Missing Permission in RightsObject."},
    {3023, "Missing PwdMethod in LocalSecurity."},
    {3024, "Missing UserPassword in LocalSecurity."},
    {3025, "Missing RightsObject in LocalSecurity."},
    {3026, "Missing CKEncryptMethod in LocalSecurity."},
    {3030, "Missing ID in Signature."},
    {3031, "Missing RevisionNumber in Signature."},
    {3032, "Missing TimeStamp in Signature."},
    {3033, "Missing DigestMethod in Signature."},
    {3034, "Missing DigestValue in Signature."},
    {3035, "Missing SignatureMethod in Signature."},
    {3036, "Missing SignatureValue in Signature."},
    {3037, "Missing CertificationData in Signature."},
    {3038, "Missing SignatureFile Loc in Signature."},
    {3039, "Missing Signature Object."},
    {3040, "Missing Type in Signature."},
    {3050, "Missing SegmentMethod."},
    {3051, "Missing Segment in SegmentTable."},
    {3052, "Missing SegID in Segment."},
    {3053, "Missing PageRange in Segment."},
    {3070, "Missing Row Cell in Table."},
    {-1, nullptr},
};

// The tables differ in length and are held here as bare pointers, which drop their sizes; that is
// why each table needs its own end row and this list needs the closing null. A new table goes
// before that null. The order would matter only for a code listed in two tables, and the ranges
// given in ZemResult.h do not overlap. Code 3005, for instance, passes the general and the XML
// tables, matches in kPartMessages, and the package and stream tables are not searched.
const ReturnCodeRow* const kMessageTables[] = {
    kGeneralReturnCodes, kXmlModelMessages, kPartMessages, kPackageReturnCodes, kStreamReturnCodes, nullptr,
};

}  // namespace

// Gives the narrow text without converting it, or null when the code has no row. The pointer leads
// to the text of the table row itself, so the caller must neither free nor change it.
const char* ReturnCodeText(int32_t code)
{
    const ReturnCodeRow* row = FindReturnCodeRow(kMessageTables, code);
    // Code -1 gives null in either case: when no row is found, and when an end row is taken as the
    // match, because its text is null.
    return row ? row->text : nullptr;
}

// Writes the message as UTF-16 with its terminating zero. The length counts char16_t units, not
// bytes, and includes the terminator. An unknown code, a text that cannot be converted and a
// buffer that is too short all give ZEM_E_FAIL, so the result alone does not tell the caller
// whether a larger buffer would help. The buffer is not checked for null here and must hold at
// least `length` units.
int32_t ReturnCodeMessage(int32_t code, char16_t* buffer, uint32_t length)
{
    const char* text = ReturnCodeText(code);
    if (!text)
        return ZEM_E_FAIL;
    // The size test has to wait for this conversion, because it counts UTF-16 units and not the
    // bytes of the narrow text. The result is optional, so it is tested before its size is read.
    std::optional<std::u16string> wide = platform::AnsiToUtf16(text);
    // A buffer too short for the text and its terminator is left as it was.
    if (!wide || wide->size() + 1 > length)
        return ZEM_E_FAIL;
    // The extra unit is the zero that c_str() guarantees after the text. Code 3001, "Invalid QUIR
    // subset.", has 20 characters: a length of 21 passes the test and 21 units are copied, while a
    // length of 20 fails because 20 + 1 is greater than 20. A length of 0 fails for every text,
    // even an empty one.
    std::char_traits<char16_t>::copy(buffer, wide->c_str(), wide->size() + 1);
    return ZEM_OK;
}

}  // namespace zem
