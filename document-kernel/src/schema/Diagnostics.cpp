/*
 * Collects reading problems as entries and turns them into readable text through a fixed table of
 * codes. A report call goes through Add, which stores the raw facts (level, code, current part
 * path, item name or object ID) but no text; SetLastPath can then give the newest entry its
 * element path. GetEntry formats the message on first request and keeps it in the entry. Order
 * matters: set the part path before the reports that belong to it, and the element path before the
 * first GetEntry of that entry, because a built message is not built again.
 */
#include "schema/Diagnostics.h"

#include <string_view>

#include "base/WideString.h"

namespace {

// The argument value must agree with the placeholder in the format. BuildMessage trusts it when
// choosing what to pass to Format, so a row with "%d" and argument 0 would hand over a string
// pointer where a number is read.
struct MessageRow {
    int32_t code;
    const char16_t* format;
    int32_t argument;  // 0 the item name for "%ls", 1 the object ID for "%d", -1 none
};

// The rows need no sorting, but if a code stood here twice the first row would win. The numbers
// have gaps: 1165 has no row, for example, so a code inside the range can still lack a text.
const MessageRow kMessages[] = {
    {1001, u"Generic XML parsing error.", -1},
    {1002, u"XML attribute \"%ls\" is unexpected.", 0},
    {1003, u"XML element \"%ls\" is unexpected.", 0},
    {1004, u"XML text node is unexpected.", -1},
    {1005, u"XML attribute \"%ls\" is deprecated.", 0},
    {1006, u"XML element \"%ls\" is deprecated.", 0},
    {1007, u"Duplicated XML attribute \"%ls\".", 0},
    {1008, u"Duplicated XML element \"%ls\".", 0},
    {1009, u"Missing required XML attribute \"%ls\".", 0},
    {1010, u"Missing required XML element \"%ls\".", 0},
    {1011, u"Missing required XML text.", -1},
    {1012, u"XML file is not well-formed.", -1},
    {1013, u"XML element \"%ls\" is nested too deeply.", 0},
    {1021, u"Invalid XML root element.", -1},
    {1022, u"Error when parsing XML attribute \"%ls\".", 0},
    {1023, u"Error when parsing XML element \"%ls\".", 0},
    {1024, u"Error when parsing XML text node.", -1},
    {1030, u"Text object %d has specified invalid Font. Default font is used.", 1},
    {1031, u"Text object %d contains error in CGTransform.", 1},
    {1032, u"Text object %d has invalid Size.", 1},
    {1040, u"ColorSpace object %d has an empty Palette.", 1},
    {1041, u"ColorSpace object %d has unmatched color count in palette.", 1},
    {1050, u"Embedded Font Cluster %d has invalid filename.", 1},
    {1051, u"Error when parsing font %d in Embedded Font Cluster.", 1},
    {1052, u"Font object %d has specified invalid Embedded Font Cluster.", 1},
    {1053, u"Font object %d has specified invalid Size.", 1},
    {1054, u"Font object %d has no name.", 1},
    {1060, u"Path object %d contains no data.", 1},
    {1061, u"Path object %d has no Start point.", 1},
    {1062, u"Path object %d has invalid AbbreviatedData.", 1},
    {1063, u"Path object %d has invalid Width/Height in Rect operation.", 1},
    {1064, u"Path object %d has invalid Radius in Ellipse operation.", 1},
    {1065, u"Path object %d has invalid Eccentricity in Ellipse operation.", 1},
    {1070, u"Shading object %d has specified invalid ColorSpace.", 1},
    {1071, u"Shading object %d has insufficient data.", 1},
    {1072, u"Shading object %d has redundant data.", 1},
    {1073, u"Radial Shading object %d has invalid Eccentricity.", 1},
    {1080, u"Pattern object %d has invalid Size.", 1},
    {1081, u"Pattern object %d has invalid Cell data.", 1},
    {1082, u"Pattern object %d has invalid Step.", 1},
    {1090, u"Action object has no Action Type.", -1},
    {1091, u"Action object has no Area in Region.", -1},
    {1092, u"Action object has no FileLoc.", -1},
    {1093, u"Action object has no URL.", -1},
    {1094, u"Action object has no Script.", -1},
    {1100, u"Video object %d has invalid Border style.", 1},
    {1101, u"Video object %d has invalid Poster data.", 1},
    {1102, u"Video object %d has invalid UnitSize data.", 1},
    {1103, u"Video object %d has invalid Size data.", 1},
    {1104, u"Video object %d has invalid FileLoc data.", 1},
    {1110, u"Composite Graphic Unit %d has invalid Size.", 1},
    {1111, u"Composite Graphic Unit %d has invalid Mask.", 1},
    {1120, u"Image File Cluster %d has invalid filename.", 1},
    {1121, u"Error when parsing Image File Cluster %d.", 1},
    {1122, u"Image object %d has invalid Data.", 1},
    {1123, u"Image object %d has invalid Size.", 1},
    {1124, u"Image object %d has invalid UnitSize.", 1},
    {1130, u"GraphicRef is referring invalid GraphicUnit %d.", 1},
    {1131, u"GraphicRef is referring invalid DrawParam %d.", 1},
    {1132, u"Clip is referring invalid GraphicUnit %d.", 1},
    {1133, u"Clip is referring invalid DrawParam %d.", 1},
    {1134, u"Script object is referring invalid Script %d.", 1},
    {1135, u"GraphicRef %d has invalid Boundary.", 1},
    {1140, u"Forms contains no Form.", -1},
    {1141, u"Form %d has no Name.", 1},
    {1142, u"Form %d has no FormData.", 1},
    {1143, u"Form %d has no DefaultFormData.", 1},
    {1144, u"Form %d has invalid FormData.", 1},
    {1145, u"Form %d has invalid DefaultFormData.", 1},
    {1146, u"Form %d has duplicated Name with another one.", 1},
    {1147, u"Form %d has invalid characters in Name.", 1},
    {1150, u"ControlStyle has no Name.", -1},
    {1151, u"ControlStyle \"%ls\" is invalid.", 0},
    {1152, u"ControlStyle \"%ls\" has duplicated Name with another one.", 0},
    {1160, u"Control %d references invalid TextObj in Caption.", 1},
    {1161, u"RadioGroup %d has no Radio element.", 1},
    {1162, u"DropdownList %d has no Item.", 1},
    {1163, u"ListBox %d has no Item.", 1},
    {1164, u"Control %d missing Binding.", 1},
    {1166, u"DropdownList %d has invalid ItemHeight.", 1},
    {1167, u"ListBox %d has invalid ItemHeight.", 1},
    {1170, u"Invalid Resource file.", -1},
    {1171, u"Resource contains duplicate Unit ID %d.", 1},
    {1180, u"Failed to parse Document root.", -1},
    {1181, u"Invalid Structure Root.", -1},
    {1182, u"Missing DocRoot Loc.", -1},
    {1190, u"Piece \"%ls\" has no Reference Block List or Reference Obj List.", 0},
    {1191, u"StyleTable missing Loc.", -1},
    {1192, u"Marker Value error.", -1},
    {1193, u"Piece has invalid LineCount %d in CombineLines.", 1},
    {1200, u"Table %d has error Size.", 1},
    {1201, u"Table %d has error Grid Size.", 1},
    {1202, u"Table %d has error Row data.", 1},
    {1210, u"ColorSpace %d has error BPC.", 1},
    {1211, u"ColorSpace %d has invalid BPC. Using default BPC.", 1},
    {1220, u"Animation %d missing To or By.", 1},
    {1221, u"Animation %d has no Attribute Name.", 1},
    {1222, u"Animation %d has no corresponding GraphicREF.", 1},
    {1223, u"Animation %d has invalid Animation OP.", 1},
    {1240, u"Audio %d has error Size.", 1},
    {1241, u"Audio %d has no FileLoc.", 1},
    {1250, u"Outline has no Title.", -1},
    {1260, u"Annotation has no Modify Date.", -1},    {1261, u"Annotation has no Creator.", -1},
};

// A plain scan from the top is enough, as messages are formatted on request and not at report
// time. The result points into the static table, or is null for a code without a row.
const MessageRow* FindRow(int32_t code)
{
    for (const MessageRow& row : kMessages)
        if (row.code == code)
            return &row;
    return nullptr;
}

}  // namespace

// The text is a literal in the static table, so the caller may keep the pointer and must not free
// it.
const char16_t* CQuirDiagnostics::MessageFormat(int32_t code)
{
    const MessageRow* row = FindRow(code);
    return row ? row->format : nullptr;
}

void CQuirDiagnostics::SetCurrentPath(const char16_t* path)
{
    // While the log is disabled the path is left as it was. After enabling it again, new entries
    // carry the older path until this is called once more. A null path clears it.
    if (m_enabled)
        m_partPath = path ? path : u"";
}

void CQuirDiagnostics::Add(int32_t level, int32_t code, const char16_t* name, int32_t objectId)
{
    if (!m_enabled)
        return;
    // A non-null name takes precedence and stores the object ID as 0. The part path and name are
    // copied into the entry, so the caller's buffers may go away afterwards. The empty message
    // marks the text as not yet built.
    m_entries.push_back(Entry{level, code, m_partPath, {}, name ? name : u"", {}, name ? 0 : objectId});
}

void CQuirDiagnostics::ReportFatal(int32_t code, const char16_t* name) { Add(QUIR_DIAG_FATAL, code, name, 0); }
// The ID form suits rows with argument 1: code 1130 with ID 7 later reads "GraphicRef is referring
// invalid GraphicUnit 7."
void CQuirDiagnostics::ReportError(int32_t code, int32_t objectId) { Add(QUIR_DIAG_ERROR, code, nullptr, objectId); }
// The name form suits rows with argument 0. Used with an ID row it would print 0, since Add drops
// the ID when a name is given.
void CQuirDiagnostics::ReportErrorAt(int32_t code, const char16_t* name) { Add(QUIR_DIAG_ERROR, code, name, 0); }
void CQuirDiagnostics::ReportWarning(int32_t code, int32_t objectId) { Add(QUIR_DIAG_WARNING, code, nullptr, objectId); }
void CQuirDiagnostics::ReportWarningAt(int32_t code, const char16_t* name) { Add(QUIR_DIAG_WARNING, code, name, 0); }

void CQuirDiagnostics::SetLastPath(const std::u16string& xpath)
{
    // The first non-empty path wins: a later call does not replace it. An empty log is left alone,
    // which also keeps back() off an empty vector.
    if (!m_entries.empty() && m_entries.back().xpath.empty())
        m_entries.back().xpath = xpath;
}

void CQuirDiagnostics::BuildMessage(Entry& entry)
{
    const MessageRow* row = FindRow(entry.code);
    // Without a row the message stays empty. The caller still gets level, code and part path, and
    // the lookup is repeated on the next request.
    if (!row)
        return;
    CWideString text;
    // For code 1003 and the name "Foo" this gives: XML element "Foo" is unexpected.
    if (row->argument == 0)
        text.Format(row->format, entry.itemName.c_str());
    else if (row->argument == 1)
        text.Format(row->format, entry.objectId);
    else
        text.AssignText(row->format);
    entry.message.assign(text.GetText(), size_t(text.GetLength()));
    // The path is added after the finished sentence, so its own characters are not read as
    // placeholders. A path of /A/B adds: XPath: "/A/B".
    if (!entry.xpath.empty())
        entry.message += u" XPath: \"" + entry.xpath + u"\".";
}

QuirDiagnosticEntry CQuirDiagnostics::GetEntry(int32_t index)
{
    // The negative test has to come before the cast to size_t below, which would turn -1 into a
    // huge index.
    if (index < 0 || index >= GetCount())
        return QuirDiagnosticEntry{};
    Entry& entry = m_entries[size_t(index)];
    if (entry.message.empty())
        BuildMessage(entry);
    // The strings are copied out, so the result stays valid when a later report makes the vector
    // move its entries.
    return QuirDiagnosticEntry{entry.level, entry.code, entry.partPath, entry.message};
}

std::u16string CQuirDiagnostics::GetPath(int32_t index) const
{
    // Reading the path does not build the message, so this can stay const and SetLastPath can
    // still affect the text afterwards.
    return index >= 0 && index < GetCount() ? m_entries[size_t(index)].xpath : std::u16string();
}
