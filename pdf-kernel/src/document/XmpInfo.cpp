// The information fields of XMP metadata, read with Expat.
#include <expat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hul/Catalog.h"
#include "platform/CodePage.h"

namespace {

// XMP properties by the field they fill (namespace URI and local name).
struct XmpProperty {
    const char* uri;
    const char* name;
    // An index into the values and found arrays of XmpState.
    int32_t field;
};

constexpr XmpProperty kXmpProperties[] = {
    {"http://purl.org/dc/elements/1.1/", "title", PDFINFO_TITLE},
    {"http://purl.org/dc/elements/1.1/", "creator", PDFINFO_AUTHOR},
    {"http://purl.org/dc/elements/1.1/", "description", PDFINFO_SUBJECT},
    {"http://ns.adobe.com/pdf/1.3/", "Keywords", PDFINFO_KEYWORDS},
    {"http://ns.adobe.com/xap/1.0/", "CreatorTool", PDFINFO_CREATOR},
    {"http://ns.adobe.com/pdf/1.3/", "Producer", PDFINFO_PRODUCER},
    {"http://ns.adobe.com/xap/1.0/", "CreateDate", PDFINFO_CREATIONDATE},
    {"http://ns.adobe.com/xap/1.0/", "ModifyDate", PDFINFO_MODDATE},
};

// Text nested deeper than this is dropped; depth itself is still counted, so start and end tags
// keep matching.
constexpr int32_t kMaxXmpDepth = 256;

struct XmpState {
    // -1 stands for being outside any known property; XmpStart sets it and XmpEnd resets it.
    int32_t field = -1;        // the property being read
    int32_t propertyDepth = 0;  // its element depth
    int32_t depth = 0;
    bool sawItem = false;       // a list item was read into the property
    bool skip = false;          // later items of an Alt
    std::string text;
    std::string values[PDFINFO_COUNT];
    bool found[PDFINFO_COUNT] = {};
};

// Outside a property this looks for one that is in the table; inside one only list items matter,
// and other nested elements just change the depth. Expat joins namespace and local name with the
// separator given to the parser, so the name is split at its last 0x01.
void XMLCALL XmpStart(void* user, const XML_Char* name, const XML_Char**)
{
    auto* state = static_cast<XmpState*>(user);
    ++state->depth;
    const std::string full(name);
    const size_t space = full.rfind('\x01');
    const std::string uri = space == std::string::npos ? std::string() : full.substr(0, space);
    const std::string local = space == std::string::npos ? full : full.substr(space + 1);
    if (state->field < 0) {
        for (const auto& p : kXmpProperties) {
            // The namespace must match as well as the name, and a property already found is not
            // read again, so its first occurrence counts.
            if (uri == p.uri && local == p.name && !state->found[p.field]) {
                state->field = p.field;
                state->propertyDepth = state->depth;
                state->text.clear();
                state->sawItem = false;
                state->skip = false;
            }
        }
    } else if (local == "li") {
        // Items of a list: the first of an Alt, every item of a Seq or Bag.
        const bool alternatives = state->field == PDFINFO_TITLE || state->field == PDFINFO_SUBJECT;
        // Once set, skip lasts until the next property starts. The comma is added when a further
        // item opens, so none trails after the last.
        if (state->sawItem && alternatives)
            state->skip = true;
        else if (state->sawItem)
            state->text += ", ";
        state->sawItem = true;
    }
}

void XMLCALL XmpEnd(void* user, const XML_Char*)
{
    auto* state = static_cast<XmpState*>(user);
    // Compared before the decrement, because XmpStart recorded the depth after its increment.
    // Elements nested in the property close at a greater depth and do not end it.
    if (state->field >= 0 && state->depth == state->propertyDepth) {
        state->values[state->field] = state->text;
        state->found[state->field] = true;
        state->field = -1;
    }
    --state->depth;
}

void XMLCALL XmpText(void* user, const XML_Char* text, int length)
{
    auto* state = static_cast<XmpState*>(user);
    if (state->field < 0 || state->depth > kMaxXmpDepth)
        return;
    if (state->skip)
        return;
    const std::string piece(text, static_cast<size_t>(length));
    // Expat may deliver one run of text in several pieces. White space before the first real text
    // is indentation, but later it can be the gap between two words and is kept.
    if (piece.find_first_not_of(" \t\r\n") == std::string::npos && state->text.empty())
        return;
    state->text += piece;
}

// 2021-03-04T05:06:07.5+08:00 as D:20210304050607+08'00'.
std::string XmpDateToPdf(const std::string& iso)
{
    const size_t t = iso.find('T');
    std::string digits;
    // Without a T the min stops at the end of the string, so a bare 2021-03-04 gives D:20210304.
    for (size_t k = 0; k < std::min(t, iso.size()); ++k)
        if (iso[k] >= '0' && iso[k] <= '9')
            digits += iso[k];
    std::string zone;
    if (t != std::string::npos) {
        size_t k = t + 1;
        // A minus sign is a separator in the date but starts the zone after the T, hence the
        // separate loops.
        for (; k < iso.size() && iso[k] != '+' && iso[k] != '-' && iso[k] != 'Z'; ++k) {
            if (iso[k] == '.')
                while (k + 1 < iso.size() && iso[k + 1] >= '0' && iso[k + 1] <= '9')
                    ++k;  // fractions of a second are dropped
            else if (iso[k] >= '0' && iso[k] <= '9')
                digits += iso[k];
        }
        if (k < iso.size() && iso[k] == 'Z')
            zone.assign(1, 'Z');
        else if (k + 6 <= iso.size()) {
            // The zone needs six characters: from +08:00 come +08, then the colon at k + 3 is
            // passed over, then 00. A shorter one is left out.
            zone.assign(iso, k, 3);
            zone += '\'';
            zone.append(iso, k + 4, 2);
            zone += '\'';
        }
    }
    return "D:" + digits + zone;
}

}  // namespace

// Fills only the fields the record does not have yet. Values are collected in a local state first,
// so XML that fails to parse returns false with the record unchanged; true does not mean that a
// field was filled.
bool PdfFillInfoFromXmp(const std::string& xml, PdfDocInfo* record)
{
    // The limit of 64 MiB also keeps the size within the int that XML_Parse takes.
    if (record == nullptr || xml.empty() || xml.size() > (size_t{1} << 26))
        return false;
    // The separator must be the one XmpStart splits at. XML 1.0 does not allow this character in a
    // document, so it cannot be part of a namespace or name.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    if (!parser)
        return false;
    XmpState state;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, XmpStart, XmpEnd);
    XML_SetCharacterDataHandler(parser, XmpText);
    const bool parsed = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (!parsed)
        return false;
    for (int32_t field = 0; field < PDFINFO_COUNT; ++field) {
        if (record->Has(field) || !state.found[field] || state.values[field].empty())
            continue;
        std::string value = state.values[field];
        if (field == PDFINFO_CREATIONDATE || field == PDFINFO_MODDATE)
            value = XmpDateToPdf(value);
        record->Set(field, platform::Utf8ToUtf16(value).value_or(std::u16string()));
    }
    return true;
}
