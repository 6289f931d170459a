/*
 * Turns object IDs, whole parts and item names from their in-memory form into the form a saved
 * document holds. WriteQuirPartXml drives one part: it makes the XML writer, opens the root
 * element and lets the adapter fill it. The ID helpers here, for an object's own ID and for a
 * reference to it, meet in FinalObjectId, so both ends of a link get the same number as long as
 * they are given the same file context.
 */
#include "serializers/SerializationFrame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/XmlWriter.h"
#include "parts/FileContext.h"
#include "serializers/UnitWriters.h"
#include "zem/ZemResult.h"

int32_t CQuirUnitAdapter::Renumber(QuirIdMap& ids)
{
    // ObjectId() answers a reference, so the assignment below changes the owner's own ID and not a
    // copy.
    int32_t& id = ObjectId();
    id = AllocateMappedId(id, ids);
    return ZEM_OK;
}

int32_t CQuirUnitAdapter::WriteIdAttribute(IXmlWriter* writer)
{
    return WriteObjectIdAttribute(writer, ObjectId(), m_owner->GetFileContext());
}

int32_t WriteObjectIdAttribute(IXmlWriter* writer, int32_t id, const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    return WriteObjectRefAttribute(writer, u"ID", id, context);
}

int32_t FinalObjectId(int32_t id, const CQuirFileContext* context)
{
    // 0 stands for no object and must stay 0: adding the copy offset would turn it into a
    // reference to a real ID.
    if (id == 0)
        return 0;
    const int64_t offset = context ? context->GetCopyIdOffset() : 0;
    // With offset 1000 and MaxUnitID 100, ID 7 is written as 1007 and temporary ID -3 as 1000 +
    // 100 + 3 = 1103, above the range of the permanent ones. The sum is made in 64 bits so that it
    // can pass INT32_MAX without wrapping before it is capped.
    const int64_t written =
        id > 0 ? offset + id : offset + static_cast<int64_t>(context ? context->GetMaxUnitID() : 0) - id;
    return written > INT32_MAX ? INT32_MAX : static_cast<int32_t>(written);
}

int32_t WriteObjectRefAttribute(IXmlWriter* writer, const char16_t* name, int32_t id, const CQuirFileContext* context)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteLong(FinalObjectId(id, context));
    // The attribute is ended even after a failure; the first code is kept aside and either failure
    // comes back as ZEM_E_FAIL.
    int32_t ended = writer->EndAttribute();
    return code != 0 ? ZEM_E_FAIL : ended != 0 ? ZEM_E_FAIL : ZEM_OK;
}

int32_t WriteRealAttribute(IXmlWriter* writer, const char16_t* name, double value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteDouble(value);
    // EndAttribute stands first in the condition on purpose: behind `code != 0` it would be
    // skipped after a failed write.
    return writer->EndAttribute() != 0 || code != 0 ? ZEM_E_FAIL : ZEM_OK;
}

bool QuirPartNeedsWriting(const CQuirPartAdapter& adapter, const CQuirFileContext* context, bool writeWhenLoaded)
{
    if (adapter.IsModified() || (context && context->GetRewriteAll()))
        return true;
    return writeWhenLoaded && adapter.GetState().loaded;
}

int32_t WriteQuirPartXml(IEosStream* stream, const char16_t* rootName, CQuirWriterAdapter* adapter, int32_t subset,
                         int32_t version)
{
    if (!stream || !adapter || !rootName)
        return ZEM_E_INVALID_ARG;
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return ZEM_E_NO_MEMORY;
    // From here each step runs only while the code is 0, so after a failure the stream can hold an
    // unfinished document.
    int32_t code = writer->StartDocument(nullptr);
    if (code == 0)
        code = writer->StartElement(rootName);
    if (code == 0)
        code = adapter->WriteElement(writer.get(), subset, version);
    if (code == 0)
        code = writer->EndElement(rootName);
    if (code == 0)
        code = writer->EndDocument();
    return code;
}

void QuirPartFilters(int32_t subset, bool encrypted, int32_t filters[2])
{
    filters[0] = subset == 1 ? 2 : 1;
    filters[1] = encrypted ? 128 : 255;
}

std::u16string RelativeItemName(const CWideString& name, const CWideString& folder)
{
    const std::u16string text(name.GetText());
    const std::u16string base(folder.GetText());
    if (text.empty() || text.front() != u'/' || base.empty() || base.front() != u'/')
        return text;
    const auto split = [](const std::u16string& path) {
        std::vector<std::u16string> segments;
        size_t start = 1;
        while (start <= path.size()) {
            size_t end = path.find(u'/', start);
            if (end == std::u16string::npos)
                end = path.size();
            // Empty segments are dropped, so a doubled or trailing '/' does not count as a folder.
            if (end > start)
                segments.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        return segments;
    };
    const std::vector<std::u16string> target = split(text);
    const std::vector<std::u16string> from = split(base);
    size_t common = 0;
    // `common + 1` keeps the last segment of the name out of the comparison, so the result never
    // becomes empty. For "/Doc/Res/a.png" seen from "/Doc/Pages", common is 1: one "../" for
    // Pages, then "Res/a.png", giving "../Res/a.png".
    while (common < from.size() && common + 1 < target.size() && from[common] == target[common])
        ++common;
    std::u16string relative;
    for (size_t i = common; i < from.size(); ++i)
        relative += u"../";
    for (size_t i = common; i < target.size(); ++i) {
        if (i > common)
            relative += u'/';
        relative += target[i];
    }
    return relative;
}
