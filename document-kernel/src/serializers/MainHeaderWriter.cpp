/*
 * Writes the package's main header, which lists the document bodies with their revision tracks,
 * and keeps the revision lists up to date. Bodies and tracks are two parallel lists joined by
 * index, and the track list may be shorter or hold null entries. SaveMainHeader builds the XML in
 * a memory stream and hands it to the package only on success, so a header refused halfway never
 * replaces the stored item. AddDocRevision works on the model alone, so its result reaches the
 * package with a later save.
 */
#include "serializers/MainHeaderWriter.h"

#include <climits>
#include <memory>
#include <new>

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
#include "parts/DocInfoReader.h"
#include "parts/FileContext.h"
#include "shared/XmlHelpers.h"

namespace {

constexpr char16_t kMainHeaderItem[] = u"/__main.xml";

struct WriterCloser {
    void operator()(IXmlWriter* writer) const { delete writer; }
};

}  // namespace

CQuirDocInfoItem* DocRevisionTrack(const CQuirMainHeader& header, int32_t index)
{
    // Null stands both for an index outside the list and for an empty slot, so callers treat a
    // short track list and a missing track alike.
    if (index < 0 || static_cast<size_t>(index) >= header.RevisionTrack.size())
        return nullptr;
    return header.RevisionTrack[static_cast<size_t>(index)].get();
}

int32_t WriteDocRevisions(IXmlWriter* writer, const CQuirDocInfoItem& track)
{
    if (!writer)
        return 5;
    // A track with no revisions is an error here, not an empty element; a body without revisions
    // must have no track.
    if (track.DocRevision.empty())
        return 1;
    for (const CQuirIdPair& pair : track.DocRevision) {
        int32_t result = writer->StartElement(u"DocRevision");
        if (result != 0)
            return result;
        if (WriteAttributeInt(writer, u"PhysicalSeqNumber", pair.PhysicalSeqNumber) != 0 ||
            WriteAttributeInt(writer, u"RevisionNumber", pair.RevisionNumber) != 0)
            return 1;
        if ((result = writer->EndElement(u"DocRevision")) != 0)
            return result;
    }
    return 0;
}

// Entry paths are stored relative to the package root (the model keeps them
// as read, or "/"-rooted).
int32_t WriteEntryPath(IXmlWriter* writer, const char16_t* name, const CWideString& path)
{
    const char16_t* text = path.GetText();
    // Drops all leading separators of either kind: "/Docs/1/Root.xml" becomes "Docs/1/Root.xml".
    // Separators inside the path stay as they are, and a null text gives an empty element.
    while (text && (*text == u'/' || *text == u'\\'))
        ++text;
    return WriteTextElement(writer, name, text ? text : u"") != 0 ? 1 : 0;
}

int32_t WriteDocBody(IXmlWriter* writer, const CQuirDocBody& body, int32_t version, bool reduced)
{
    if (!writer)
        return 5;
    // The security description is left out without an error in the reduced form or when it is
    // empty.
    if (!reduced && !body.SecDescription.IsEmpty() && WriteEntryPath(writer, u"SecDescription", body.SecDescription))
        return 1;
    if (!body.DocInfo)
        return 1;
    int32_t result = writer->StartElement(u"DocInfo");
    if (result != 0)
        return result;
    if ((result = WriteDocInfo(writer, *body.DocInfo, version, reduced)) != 0)
        return result;
    if ((result = writer->EndElement(u"DocInfo")) != 0)
        return result;
    // Found only after DocInfo has been written, so 1182 leaves a partial body in the stream.
    if (body.DocRoot.IsEmpty())
        return 1182;
    return WriteEntryPath(writer, u"DocRoot", body.DocRoot);
}

int32_t WriteMainHeader(IEosStream* stream, const CQuirMainHeader& header, int32_t version, int32_t subset,
                        bool reduced)
{
    if (!stream)
        return 5;
    std::unique_ptr<IXmlWriter, WriterCloser> writer(CreateXmlTextWriter(stream));
    if (!writer)
        return 3998;
    int32_t result = writer->StartDocument(nullptr);
    if (result == 0)
        result = writer->StartElement(u"__main");
    if (result != 0)
        return result;
    // The root element is already open here, so the refusals below leave unfinished XML; the
    // stream's content is usable only when 0 is returned.
    const char16_t* versionText = VersionWord(version);
    if (!versionText)
        return 3002;
    if (WriteAttributeText(writer.get(), u"Version", versionText) != 0)
        return 1;
    // 0 and 1 are both accepted and both written as "XDA".
    if (header.PhysicalModel != 1 && header.PhysicalModel != 0)
        return 1;
    if (WriteAttributeText(writer.get(), u"PhysicalModel", u"XDA") != 0)
        return 1;
    if (subset != 1 && subset != 8 && subset != 16)
        return 3001;
    // Subset 8 needs a version above 0x100, so it is refused at 0x100 and accepted at 0x101.
    if (subset == 8 && version <= 0x100)
        return 1;
    if (WriteAttributeText(writer.get(), u"SubsetType", SubsetWord(subset)) != 0)
        return 1;
    if (header.DocBody.empty())
        return 1;
    for (size_t i = 0; i < header.DocBody.size(); ++i) {
        const CQuirDocInfoItem* track = DocRevisionTrack(header, static_cast<int32_t>(i));
        // A track comes directly before its body as a sibling. With three bodies and a track only
        // at index 1, the order is DocBody, RevisionTrack, DocBody, DocBody. The reduced form has
        // no tracks.
        if (track && !reduced) {
            if ((result = writer->StartElement(u"RevisionTrack")) != 0)
                return result;
            if ((result = WriteDocRevisions(writer.get(), *track)) != 0)
                return result;
            if ((result = writer->EndElement(u"RevisionTrack")) != 0)
                return result;
        }
        if (!header.DocBody[i])
            return 1;
        if ((result = writer->StartElement(u"DocBody")) != 0)
            return result;
        if ((result = WriteDocBody(writer.get(), *header.DocBody[i], version, reduced)) != 0)
            return result;
        if ((result = writer->EndElement(u"DocBody")) != 0)
            return result;
    }
    if ((result = writer->EndElement(u"__main")) != 0)
        return result;
    return writer->EndDocument();
}

int32_t SaveMainHeader(const CQuirMainHeader& header, CQuirFileContext& context, bool modified, bool explicitTarget,
                       int32_t version, int32_t subset)
{
    if (!context.GetPackage())
        return 5;
    // The package is checked first, so a context without one gives 5 even when there is nothing to
    // save.
    if (!modified && !explicitTarget)
        return 0;
    IEosStream* raw = nullptr;
    int32_t result = CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw);
    if (result != 0)
        return result;
    std::unique_ptr<IEosStream> stream(raw);
    // With an explicit target the version and subset arguments apply and the reduced form is
    // written. Otherwise both arguments are ignored, and the header's own values are used with the
    // full form.
    result = explicitTarget ? WriteMainHeader(stream.get(), header, version, subset, true)
                            : WriteMainHeader(stream.get(), header, header.Version, header.SubsetType, false);
    if (result != 0)
        return result;
    return context.WriteItemStream(2, QuirKeyInfo(), kMainHeaderItem, stream.get());
}

int32_t AppendDocRevision(CQuirDocInfoItem& track, int32_t physicalSeq, int32_t revision)
{
    // Both numbers count from 1, so 0 is refused as well as negative values.
    if (physicalSeq < 1 || revision < 1)
        return 1;
    try {
        track.DocRevision.push_back(CQuirIdPair{physicalSeq, revision});
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

int32_t AddDocRevision(CQuirMainHeader& header, int32_t index, int32_t physicalSeq)
{
    if (index < 0 || static_cast<size_t>(index) >= header.DocBody.size())
        return 1;
    try {
        // Grows the list only as far as needed. Index 2 on an empty list makes three slots; slots
        // 0 and 1 stay null, which WriteMainHeader skips.
        if (header.RevisionTrack.size() <= static_cast<size_t>(index))
            header.RevisionTrack.resize(static_cast<size_t>(index) + 1);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    auto& track = header.RevisionTrack[static_cast<size_t>(index)];
    if (!track) {
        track.reset(new (std::nothrow) CQuirDocInfoItem);
        if (!track)
            return 8;
    }
    // Takes the highest number rather than the last, so the list need not be sorted: 1, 4, 2 gives
    // 5 next, and an empty track starts at 1.
    int32_t largest = 0;
    for (const CQuirIdPair& pair : track->DocRevision)
        largest = pair.RevisionNumber > largest ? pair.RevisionNumber : largest;
    // Adding 1 to the largest int32_t would overflow, which is undefined for signed values.
    if (largest == INT32_MAX)
        return 1;
    return AppendDocRevision(*track, physicalSeq, largest + 1);
}
