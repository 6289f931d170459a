/*
 * Rewrites the package paths of a parsed main header and answers lookups over it.
 * CombinePackagePath does the path work by splitting its texts into a stack of segments and
 * joining them again; CompleteMainHeader applies it to each entry with "/" as the base. The other
 * functions scan the document list or a revision track from the front, keep no state and give a
 * fixed value for null input.
 */
#include "parts/MainHeader.h"

#include <algorithm>
#include <vector>

#include "model/QuirDocModel.h"

namespace {

// Document IDs compare ignoring the case of A-Z.
bool SameDocId(const CWideString& id, const char16_t* other)
{
    const char16_t* text = id.GetText();
    // An entry with an empty ID matches nothing, not even another empty text.
    if (!text || !*text || !other)
        return false;
    auto fold = [](char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; };
    for (; *text && *other; ++text, ++other)
        if (fold(*text) != fold(*other))
            return false;
    // The loop ends with the shorter text, so both stand at their terminator only when the lengths
    // agree: "ab1" equals "AB1" but not "AB12".
    return *text == *other;
}

// Appends to the segments already there, so a ".." in the second text can remove a segment of the
// first.
void AddPathSegments(const std::u16string& text, std::vector<std::u16string>& segments)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(u"/\\", start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string segment = text.substr(start, end - start);
        if (segment == u"..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != u".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
}

void MakeAbsolute(CWideString& path)
{
    // An empty path stays empty; combining it would turn it into "/".
    if (!path.IsEmpty())
        path = CWideString(CombinePackagePath(u"/", path.GetText()).c_str());
}

}  // namespace

std::u16string CombinePackagePath(const char16_t* base, const char16_t* path)
{
    std::vector<std::u16string> segments;
    std::u16string relative = path ? path : u"";
    // A path with a leading separator ignores the base. Otherwise "/Doc_0/Pages" with
    // "../Res/a.xml" stacks Doc_0 and Pages, drops Pages and gives "/Doc_0/Res/a.xml".
    if (relative.empty() || (relative[0] != u'/' && relative[0] != u'\\'))
        AddPathSegments(base ? base : u"/", segments);
    AddPathSegments(relative, segments);
    std::u16string combined;
    for (const std::u16string& segment : segments)
        combined += u"/" + segment;
    return combined.empty() ? u"/" : combined;
}

void CompleteMainHeader(CQuirMainHeader& header)
{
    for (const auto& body : header.DocBody) {
        if (!body)
            continue;
        MakeAbsolute(body->DocRoot);
        MakeAbsolute(body->SecDescription);
    }
}

int32_t FindDocumentIndex(const CQuirMainHeader& header, const char16_t* docId)
{
    if (!docId || !*docId)
        return -1;
    for (size_t i = 0; i < header.DocBody.size(); ++i) {
        const CQuirDocBody* body = header.DocBody[i].get();
        if (body && body->DocInfo && SameDocId(body->DocInfo->DocID, docId))
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CheckRevisionTrack(const CQuirDocInfoItem* track)
{
    if (!track || track->DocRevision.empty())
        return 1;
    for (const CQuirIdPair& pair : track->DocRevision)
        if (pair.PhysicalSeqNumber < 1 || pair.RevisionNumber < 1)
            return 1;
    return 0;
}

int32_t GetRevisionNumber(const CQuirDocInfoItem* track, int32_t physicalSeqNumber)
{
    if (!track || physicalSeqNumber <= 0)
        return 0;
    for (const CQuirIdPair& pair : track->DocRevision)
        if (pair.PhysicalSeqNumber == physicalSeqNumber)
            return pair.RevisionNumber;
    return 0;
}

int32_t GetPhysicalSeqNumber(const CQuirDocInfoItem* track, int32_t revisionNumber)
{
    if (!track || revisionNumber <= 0)
        return 0;
    for (const CQuirIdPair& pair : track->DocRevision)
        if (pair.RevisionNumber == revisionNumber)
            return pair.PhysicalSeqNumber;
    return 0;
}

int32_t GetMaxRevisionNumber(const CQuirDocInfoItem* track)
{
    // Starting at 0 gives 0 for a null or empty track.
    int32_t highest = 0;
    if (track)
        for (const CQuirIdPair& pair : track->DocRevision)
            highest = std::max(highest, pair.RevisionNumber);
    return highest;
}
