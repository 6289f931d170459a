#pragma once
// What every element writer and part writer shares: the unit adapter of
// graphic units and page objects (renumbering for copies, scaling, page
// references, the element writer and the ID attribute) and the writing of a
// whole part into a stream. Element writers write inside the start tag their
// caller opened, attributes first, and stop at the first failure, whose code
// goes up unchanged.
#include <cstdint>
#include <map>
#include <string>

#include "base/WideString.h"
#include "model/QuirNode.h"

class IEosStream;
class IXmlWriter;

// Old to new object IDs of objects copied into another document.
struct QuirIdMap {
    int32_t next = 0;  // the last ID given
    std::map<int32_t, int32_t> renumbered;
};

class CQuirUnitAdapter : public CQuirWriterAdapter {
public:
    using CQuirWriterAdapter::CQuirWriterAdapter;

    // Gives the owner the next ID of the map and records the old one.
    virtual int32_t Renumber(QuirIdMap& ids);
    virtual int32_t Scale(double factor) { return 0; }
    virtual int32_t ShiftPageRefs(int32_t firstPage, int32_t delta, double scale) { return 0; }
    virtual int32_t DropPageRefs(int32_t firstPage, int32_t endPage) { return 0; }
    // "ID": the object ID, or MaxUnitID - ID for a temporary (negative) ID.
    virtual int32_t WriteIdAttribute(IXmlWriter* writer);

protected:
    // The owner's object ID; units keep it in their own members.
    virtual int32_t& ObjectId() = 0;
};

// Whether a part is written by the next save: modified, or every part is
// rewritten, or (for parts read on demand) loaded.
// Attribute "ID" of an object: a temporary (negative) ID is written as the
// context's MaxUnitID minus it. 0, 1 when the writer fails, 5 without one.
int32_t WriteObjectIdAttribute(IXmlWriter* writer, int32_t id, const CQuirFileContext* context);
// A reference to an object goes through the same mapping as the object's
// own ID: the ID as written (moved by the context's copy offset).
int32_t FinalObjectId(int32_t id, const CQuirFileContext* context);
// Attribute `name` holding the written form of the object ID `id`.
int32_t WriteObjectRefAttribute(IXmlWriter* writer, const char16_t* name, int32_t id, const CQuirFileContext* context);

// An item name that binding made absolute, written relative to `folder` (the
// folder the part's names resolve against) again: the rest of the path below
// it, else with ".." steps up to the common folder. Relative names, and any
// name when `folder` is empty, stay as they are.
std::u16string RelativeItemName(const CWideString& name, const CWideString& folder);

// Attribute `name` holding a real number: 0, or 1 when the writer fails.
int32_t WriteRealAttribute(IXmlWriter* writer, const char16_t* name, double value);

bool QuirPartNeedsWriting(const CQuirPartAdapter& adapter, const CQuirFileContext* context, bool writeWhenLoaded);

// One attribute: its name, what `value` writes (a callable answering the
// writer's code) and its end. 0, or the first failing code.
template <typename Writer, typename Value>
int32_t WriteAttributeWith(Writer* writer, const char16_t* name, Value&& value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = value();
    const int32_t ended = writer->EndAttribute();
    return code != 0 ? code : ended;
}

// Writes a whole part into `stream` (opened for writing by the writer): the
// declaration with the defaults (UTF-8 with byte-order mark, 3 decimals), the
// root element `rootName` and what the adapter's WriteElement writes inside it.
// 0, 5 for a null stream or adapter, 8 no memory, else the first failing code.
int32_t WriteQuirPartXml(IEosStream* stream, const char16_t* rootName, CQuirWriterAdapter* adapter, int32_t subset,
                         int32_t version);

// The store filters of a part: deflate (2) for QUIR_A, else binary XML (1);
// then cipher (128) when the parts are encrypted, else none (255).
void QuirPartFilters(int32_t subset, bool encrypted, int32_t filters[2]);
