// Writing the saved form of a job script from the job model lists.
#include "script/JobScripts.h"
#include "script/ScriptNames.h"
#include "script/ScriptText.h"

namespace jobdeck {

namespace {

using namespace names;

// Each group stops at the first element that cannot be made.
void WriteZidJobs(const CXmlDomHandle& root, const CZidJob* jobs)
{
    // The group is a flat run of siblings: each job's file, its cover, then its page files with
    // their numbers. ReadZidJobs rebuilds the jobs from this order alone, so moving an element
    // changes its owner.
    CXmlDomHandle group = root.AddChild(kZidItem);
    if (group.IsEmpty())
        return;
    for (const CZidJob* job = jobs; job != nullptr; job = job->Next) {
        if (job->ZidFile != nullptr) {
            CXmlDomHandle file;
            if (!AddTextElement(group, kZidFile, FromAnsi(job->ZidFile), &file))
                return;
            // Only Type 1 is marked with the attribute; other values leave the element plain.
            if (job->Type == 1 && file.SetAttributeTrue(kType) != kXmlOk)
                return;
        }
        if (job->CoverFile != nullptr && !AddTextElement(group, kCoverFile, FromAnsi(job->CoverFile)))
            return;
        for (const CPsFileItem* item = job->PsFiles; item != nullptr; item = item->Next) {
            if (item->PsFile != nullptr && !AddTextElement(group, kPsFile, FromAnsi(item->PsFile)))
                return;
            // The numbers must follow their page file, because the reader gives them to the last
            // one it has seen. They are written for every item, zero included.
            if (!AddIntElement(group, kPageNumberStart, item->PageNumberStart) ||
                !AddIntElement(group, kPageNumberEnd, item->PageNumberEnd))
                return;
            // The flag is written only for covers. Without it the reader leaves the new item's
            // flag as constructed.
            if (item->IsCover == 1 && !AddFlagElement(group, kIsCover, 1))
                return;
        }
    }
}

void WritePsJobs(const CXmlDomHandle& root, const CPsJob* jobs)
{
    CXmlDomHandle group = root.AddChild(kPsItem);
    if (group.IsEmpty())
        return;
    for (const CPsJob* job = jobs; job != nullptr; job = job->Next) {
        // The rows are written in this order, and the page file has to stay first: ReadPsJobs
        // opens a job there, so a parameter placed ahead of it would go to the job before. Null
        // texts get no element.
        const struct { const char16_t* name; const char* text; } texts[] = {
            {kPsFile, job->PsFile}, {kJobParameter, job->JobParameter},
            {kRotate, job->Rotate}, {kPictureFile, job->PictureFile},
        };
        for (const auto& text : texts) {
            if (text.text != nullptr && !AddTextElement(group, text.name, FromAnsi(text.text)))
                return;
        }
        // Any value other than exactly 1 is treated as not set and leaves no trace in the script.
        if (job->AddAllCover == 1 && !AddFlagElement(group, kAddAllCover, 1))
            return;
    }
}

void WritePageMerges(const CXmlDomHandle& root, const CPageMerge* merges)
{
    CXmlDomHandle group = root.AddChild(kPageMerge);
    if (group.IsEmpty())
        return;
    // A merge with two items comes out as zid file, zid page, file 1, page 1, file 2, page 2.
    // ReadPageMerges opens a merge at the zid file and an item at each page file, so each page
    // number has to come after the file it belongs to.
    for (const CPageMerge* merge = merges; merge != nullptr; merge = merge->Next) {
        if (!AddTextElement(group, kMergeZidFile, FromAnsi(merge->MergeZidFile)) ||
            !AddIntElement(group, kMergeZidPage, merge->MergeZidPage))
            return;
        for (const CPageMergePsItem* item = merge->Items; item != nullptr; item = item->Next) {
            if (item->MergePsFile != nullptr && !AddTextElement(group, kMergePsFile, FromAnsi(item->MergePsFile)))
                return;
            if (!AddIntElement(group, kMergePsPage, item->MergePsPage))
                return;
        }
    }
}

// Only the permissions: the passwords never go into a file.
void WriteSecurity(const CXmlDomHandle& root, const SecuritySetRecord& security)
{
    CXmlDomHandle group = root.AddChild(kSecuritySet);
    if (group.IsEmpty())
        return;
    // All four permissions are passed on whether set or not, so a denied one is not simply missing
    // from the list.
    const struct { const char16_t* name; int value; } flags[] = {
        {kAllowPageEdit, security.AllowPageEdit}, {kAllowContentEdit, security.AllowContentEdit},
        {kAllowPrint, security.AllowPrint}, {kAllowCopy, security.AllowCopy},
    };
    for (const auto& flag : flags) {
        if (!AddFlagElement(group, flag.name, flag.value))
            return;
    }
}

// The element names match the tables in ReadWaterMark. The reader finds them by name, so here,
// unlike in the job groups, the order carries no meaning. Stopping early only leaves the later
// fields out, and the reader then keeps their previous values.
void WriteWaterMark(const CXmlDomHandle& root, const CWaterMarkSet& mark)
{
    CXmlDomHandle group = root.AddChild(kWaterMarkSet);
    if (group.IsEmpty())
        return;
    if (!AddFlagElement(group, kOnPaper, mark.OnPaper) || !AddFlagElement(group, kOnScreen, mark.OnScreen))
        return;
    const struct { const char16_t* name; float value; } reals[] = {
        {kBoxCx, mark.BoxCx}, {kBoxCy, mark.BoxCy}, {kHOffset, mark.HOffset}, {kVOffset, mark.VOffset},
    };
    for (const auto& real : reals) {
        if (!AddRealElement(group, real.name, real.value))
            return;
    }
    // The type element shares its name constant with the attribute set on zid files, but here it
    // is an element with a number as its text.
    const struct { const char16_t* name; int value; } ints[] = {
        {kFontSize, mark.FontSize}, {kHAlign, mark.HAlign}, {kOpacity, mark.Opacity},
        {kPageRangeFrom, mark.PageRangeFrom}, {kPageRangeTo, mark.PageRangeTo},
        {kPageRangeType, mark.PageRangeType}, {kRotation, mark.Rotation}, {kSourceType, mark.SourceType},
        {kType, mark.Type}, {kVAlign, mark.VAlign}, {kTxtColor, mark.TxtColor},
    };
    for (const auto& value : ints) {
        if (!AddIntElement(group, value.name, value.value))
            return;
    }
    const struct { const char16_t* name; const char* text; } texts[] = {
        {kFontName, mark.FontName}, {kImagePath, mark.ImagePath}, {kSourceText, mark.SourceText},
    };
    for (const auto& text : texts) {
        if (!AddTextElement(group, text.name, FromAnsi(text.text)))
            return;
    }
}

}  // namespace

// Stands outside the unnamed namespace because WriteJobDeckFileEx calls it too, which gives both
// forms of the script the same attachment group. Entries with a null Path are skipped.
void WriteAttachments(const CXmlDomHandle& root, const CAttachmentFile* attachments)
{
    CXmlDomHandle group = root.AddChild(kAttachmentFiles);
    if (group.IsEmpty())
        return;
    for (const CAttachmentFile* file = attachments; file != nullptr; file = file->Next) {
        if (file->Path != nullptr && !AddTextElement(group, kAttachFile, FromAnsi(file->Path)))
            return;
    }
}

// A null list or record leaves its whole group out, and ReadSavedForm then does not touch the
// matching output. The result is 1 when the document was saved and 0 when the root could not be
// made or the save failed; a group that stopped early does not show in it.
int WriteJobDeckFile(const char* path, const CZidJob* zidJobs, const CPsJob* psJobs, const CPageMerge* pageMerges,
                     int type, const SecuritySetRecord* security, const CWaterMarkSet* waterMark,
                     const CAttachmentFile* attachments)
{
    CXmlDomDocument document;
    // The type survives only as the name of the root element, from which ReadSavedForm works out
    // its return value.
    const CXmlDomHandle root = document.CreateWithRoot(RootName(type));
    if (root.IsEmpty())
        return 0;
    if (zidJobs != nullptr)
        WriteZidJobs(root, zidJobs);
    if (psJobs != nullptr)
        WritePsJobs(root, psJobs);
    if (pageMerges != nullptr)
        WritePageMerges(root, pageMerges);
    if (security != nullptr)
        WriteSecurity(root, *security);
    if (waterMark != nullptr)
        WriteWaterMark(root, *waterMark);
    if (attachments != nullptr)
        WriteAttachments(root, attachments);
    // Question marks are taken out of the path before saving, just as WriteJobDeckFileEx does, so
    // both writers turn the same path into the same file name.
    return document.Save(WithoutQuestionMarks(FromAnsi(path))) ? 1 : 0;
}

}  // namespace jobdeck
