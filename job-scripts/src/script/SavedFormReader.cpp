// Reading a job script into the job model lists (saved form; run-form scripts
// read as well, their extra elements skipped).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/CodePage.h"
#include "script/JobScripts.h"
#include "script/ScriptNames.h"
#include "script/ScriptPath.h"
#include "script/ScriptText.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {

using namespace names;

// Appends to a singly linked list in order, remembering its end.
template <class T>
class ListTail
{
public:
    // Walks to the end of what the caller already has, so items read now are added behind older
    // ones. The head must therefore be null or a valid list, not an uninitialised pointer.
    explicit ListTail(T** head) : m_link(head)
    {
        while (*m_link != nullptr)
            m_link = &(*m_link)->Next;
    }
    // Next is taken as it stands, so an item must arrive with a null Next or the list would run on
    // into whatever it points to.
    void Append(T* item)
    {
        *m_link = item;
        m_last = item;
        m_link = &item->Next;
    }
    // Null until the first Append of this object, even when the list already held items. Stray
    // elements before the first new item therefore cannot change older ones.
    T* Last() const { return m_last; }

private:
    // Address of the pointer to fill next: the caller's head at first, later the Next field of the
    // last item. This way an empty list needs no case of its own.
    T** m_link;
    T* m_last = nullptr;
};

// The element's text in the ANSI code page, through UTF-16.
std::string AnsiText(const CWideString& text)
{
    // A text that cannot be converted becomes an empty string, which DecimalOf then turns into 0.
    return platform::Utf16ToAnsi({text.GetText(), static_cast<size_t>(text.GetLength())}).value_or(std::string());
}

// A new[] ANSI copy of the element's text; null for an empty text.
char* NewText(const CWideString& text)
{
    // The result belongs to the list item that stores it and is released with delete[], as
    // ReplaceText does.
    return text.IsEmpty() ? nullptr : NewAnsiText(text);
}

char* NewPathText(const CWideString& text)
{
    return NewText(MapScriptPath(text));
}

// Takes ownership of the new text and frees the old one, so when an element is repeated the last
// one wins without a leak. The field must be null or hold a new[] array.
void ReplaceText(char*& field, char* text)
{
    delete[] field;
    field = text;
}

// The C library's decimal conversion of the ANSI text.
int DecimalOf(const CWideString& text)
{
    // Digits are read up to the first other character: "12abc" gives 12 and "abc" gives 0. No
    // error is reported.
    return std::atoi(AnsiText(text).c_str());
}

float RealOf(const CWideString& text)
{
    return ToFloat(ParseRealText(AnsiText(text).c_str()));
}

// The wanted extension must be passed in capitals, since only the path's letters a to z are raised
// before comparing. For "a.b.zid" the last dot is at index 3, the tail "zid" becomes "ZID" and
// matches.
bool ExtensionIs(const CWideString& path, const char16_t* extension)
{
    // Searches from the end so that the last dot counts. A dot in a folder name is found too, but
    // then the tail holds the rest of the path and fails the comparison.
    const int32_t dot = [&] {
        for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
            if (path.GetAt(i) == u'.')
                return i;
        }
        return -1;
    }();
    if (dot < 0)
        return false;
    // The count asks for more characters than remain after the dot, so Mid is relied on to stop at
    // the end of the text.
    const CWideString tail = path.Mid(dot + 1, path.GetLength());
    const size_t length = std::char_traits<char16_t>::length(extension);
    // Equal lengths are settled first, so the loop below can index both texts with the same
    // counter.
    if (static_cast<size_t>(tail.GetLength()) != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char16_t c = tail.GetAt(static_cast<int32_t>(i));
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != extension[i])
            return false;
    }
    return true;
}

// The children are flat siblings and only their order tells what belongs together. For target a,
// page file p, start 2, target b, start 5, the 2 goes to p and the 5 is dropped, because b has no
// page file yet.
void ReadZidJobs(const CXmlDomHandle& group, CZidJob** zidJobs)
{
    ListTail<CZidJob> jobs(zidJobs);
    // Replaced at each new job because every job has its own page list. While it is null no job
    // has been read, and page files are skipped.
    std::unique_ptr<ListTail<CPsFileItem>> itemTail;  // page files of the last CZidJob
    // Cleared at each new job so that page numbers cannot fall back on a page file of the job
    // before. WriteParts puts a part's range right after its target, and without a picture that
    // range is skipped here for this reason.
    CPsFileItem* lastItem = nullptr;                   // appended since the last ZIDFile
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        if (element.HasName(kZidFile)) {
            CZidJob* job = new (std::nothrow) CZidJob();
            if (job == nullptr)
                return;
            if (!text.IsEmpty()) {
                // The extension is tested on the mapped path, the same one that is stored. For
                // other extensions Type keeps the value the constructor gave it.
                const CWideString path = MapScriptPath(text);
                job->ZidFile = NewAnsiText(path);
                if (ExtensionIs(path, u"ZID"))
                    job->Type = 0;
            }
            // The job is added even for an empty path, so the elements after it do not end up on
            // the previous job.
            jobs.Append(job);
            itemTail = std::make_unique<ListTail<CPsFileItem>>(&job->PsFiles);
            lastItem = nullptr;
        } else if (element.HasName(kCoverFile)) {
            // A cover file ahead of the first job has no owner and is ignored.
            if (!text.IsEmpty() && jobs.Last() != nullptr)
                ReplaceText(jobs.Last()->CoverFile, NewPathText(text));
        } else if (element.HasName(kPsFile)) {
            if (text.IsEmpty() || !itemTail)
                continue;
            CPsFileItem* item = new (std::nothrow) CPsFileItem();
            if (item == nullptr)
                return;
            item->PsFile = NewPathText(text);
            itemTail->Append(item);
            lastItem = item;
        } else if (lastItem != nullptr && !text.IsEmpty()) {
            // An empty text leaves the item's value as constructed. The cover flag is set by
            // exactly "1"; a text such as "true" does nothing.
            if (element.HasName(kPageNumberStart))
                lastItem->PageNumberStart = DecimalOf(text);
            else if (element.HasName(kPageNumberEnd))
                lastItem->PageNumberEnd = DecimalOf(text);
            else if (element.HasName(kIsCover) && text == u"1")
                lastItem->IsCover = 1;
        }
    }
}

// Each page file element opens a job, and the elements after it fill that job until the next one.
void ReadPsJobs(const CXmlDomHandle& group, CPsJob** psJobs)
{
    ListTail<CPsJob> jobs(psJobs);
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        if (element.HasName(kPsFile)) {
            CPsJob* job = new (std::nothrow) CPsJob();
            if (job == nullptr)
                return;
            // An empty text gives a job with a null file. It is still appended, so its parameters
            // have a place to go.
            job->PsFile = NewPathText(text);
            jobs.Append(job);
            continue;
        }
        // Elements before the first file, and empty ones, are passed over, so an empty element
        // does not erase a text read earlier.
        CPsJob* job = jobs.Last();
        if (job == nullptr || text.IsEmpty())
            continue;
        if (element.HasName(kJobParameter))
            ReplaceText(job->JobParameter, NewText(text));
        else if (element.HasName(kRotate))
            ReplaceText(job->Rotate, NewText(text));
        else if (element.HasName(kPictureFile))
            ReplaceText(job->PictureFile, NewPathText(text));
        else if (element.HasName(kAddAllCover))
            job->AddAllCover = DecimalOf(text);
    }
}

// Two levels are rebuilt from one flat run: a zid file opens a merge and each page file after it
// opens an item. WriteRedHead's order of zid file, page file, zid page, page file's page also
// works, since each page number goes to the latest entry of its own kind.
void ReadPageMerges(const CXmlDomHandle& group, CPageMerge** pageMerges)
{
    ListTail<CPageMerge> merges(pageMerges);
    std::unique_ptr<ListTail<CPageMergePsItem>> items;
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        if (element.HasName(kMergeZidFile)) {
            CPageMerge* merge = new (std::nothrow) CPageMerge();
            if (merge == nullptr)
                return;
            merge->MergeZidFile = NewPathText(text);
            merges.Append(merge);
            items = std::make_unique<ListTail<CPageMergePsItem>>(&merge->Items);
        } else if (element.HasName(kMergeZidPage)) {
            if (merges.Last() != nullptr && !text.IsEmpty())
                merges.Last()->MergeZidPage = DecimalOf(text);
        } else if (element.HasName(kMergePsFile)) {
            // A page file before any zid file has no merge to join and is skipped.
            if (!items)
                continue;
            CPageMergePsItem* item = new (std::nothrow) CPageMergePsItem();
            if (item == nullptr)
                return;
            item->MergePsFile = NewPathText(text);
            items->Append(item);
        } else if (element.HasName(kMergePsPage)) {
            if (items && items->Last() != nullptr && !text.IsEmpty())
                items->Last()->MergePsPage = DecimalOf(text);
        }
    }
}

// A password is kept only when it fits its 24-byte field whole.
void StorePassword(char (&field)[24], const CWideString& text)
{
    // The size is measured after conversion, in bytes. A password of 23 bytes fits with its
    // closing zero, while one of 24 is ignored and the field keeps what it held.
    const std::string ansi = AnsiText(text);
    if (ansi.size() >= sizeof field)
        return;
    // Clearing the whole field first supplies the closing zero and leaves no tail of a longer
    // password that was there before.
    std::memset(field, 0, sizeof field);
    std::memcpy(field, ansi.data(), ansi.size());
}

// Changes only what the group names with a non-empty text; all other fields of the record stay as
// the caller had them. A permission is on for exactly "1" and off for any other text.
void ReadSecurity(const CXmlDomHandle& group, SecuritySetRecord& security)
{
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        if (text.IsEmpty())
            continue;
        const int flag = text == u"1" ? 1 : 0;
        if (element.HasName(kUserPwd))
            StorePassword(security.UserPWD, text);
        else if (element.HasName(kAdminPwd))
            StorePassword(security.AdminPWD, text);
        else if (element.HasName(kAllowPageEdit))
            security.AllowPageEdit = flag;
        else if (element.HasName(kAllowContentEdit))
            security.AllowContentEdit = flag;
        else if (element.HasName(kAllowPrint))
            security.AllowPrint = flag;
        else if (element.HasName(kAllowCopy))
            security.AllowCopy = flag;
    }
}

void ReadWaterMark(const CXmlDomHandle& group, CWaterMarkSet& mark)
{
    // These tables tie each element name to the field it fills. A new watermark field needs a row
    // here and one in WriteWaterMark, or it is lost between saving and reading.
    const struct { const char16_t* name; int32_t* field; } flags[] = {
        {kOnPaper, &mark.OnPaper}, {kOnScreen, &mark.OnScreen},
    };
    const struct { const char16_t* name; float* field; } reals[] = {
        {kBoxCx, &mark.BoxCx}, {kBoxCy, &mark.BoxCy}, {kHOffset, &mark.HOffset}, {kVOffset, &mark.VOffset},
    };
    const struct { const char16_t* name; int32_t* field; } ints[] = {
        {kFontSize, &mark.FontSize}, {kHAlign, &mark.HAlign}, {kOpacity, &mark.Opacity},
        {kPageRangeFrom, &mark.PageRangeFrom}, {kPageRangeTo, &mark.PageRangeTo},
        {kPageRangeType, &mark.PageRangeType}, {kRotation, &mark.Rotation}, {kSourceType, &mark.SourceType},
        {kType, &mark.Type}, {kVAlign, &mark.VAlign}, {kTxtColor, &mark.TxtColor},
    };
    const struct { const char16_t* name; char** field; } texts[] = {
        {kFontName, &mark.FontName}, {kImagePath, &mark.ImagePath}, {kSourceText, &mark.SourceText},
    };
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        // Texts are handled before the empty check on purpose of effect: an empty text element
        // sets its field to null, whereas an empty number or flag leaves the old value standing.
        for (const auto& t : texts) {
            // Only the image path goes through the script path mapping, and it is recognised by
            // the address of its field. The font name and the source text are taken literally.
            if (element.HasName(t.name))
                ReplaceText(*t.field, t.field == &mark.ImagePath ? NewPathText(text) : NewText(text));
        }
        if (text.IsEmpty())
            continue;
        for (const auto& f : flags) {
            if (element.HasName(f.name))
                *f.field = text == u"1" ? 1 : 0;
        }
        for (const auto& r : reals) {
            if (element.HasName(r.name))
                *r.field = RealOf(text);
        }
        for (const auto& i : ints) {
            if (element.HasName(i.name))
                *i.field = DecimalOf(text);
        }
    }
}

// An empty element still adds an entry, with a null Path. WriteAttachments leaves such entries out
// when the list is saved again.
void ReadAttachments(const CXmlDomHandle& group, CAttachmentFile** attachments)
{
    ListTail<CAttachmentFile> files(attachments);
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        if (!child.Current().HasName(kAttachFile))
            continue;
        child.Current().GetText(text);
        CAttachmentFile* file = new (std::nothrow) CAttachmentFile();
        if (file == nullptr)
            return;
        file->Path = NewPathText(text);
        files.Append(file);
    }
}

}  // namespace

// Returns the job type named by the root element, or -1 if it is none of the three; the groups are
// read even then, so -1 does not mean the outputs are unchanged. A null output pointer skips its
// group. Lists grow at their end, and everything allocated passes to the caller.
int ReadSavedForm(const CXmlDomDocument& document, CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges,
                  SecuritySetRecord** security, CWaterMarkSet** waterMark, CAttachmentFile** attachments)
{
    CXmlDomHandle root;
    if (document.GetRootElement(&root) != kXmlOk)
        return -1;
    const int result = root.HasName(kConvert) ? 1 : root.HasName(kMerge) ? 2 : root.HasName(kUnbind) ? 3 : -1;

    CXmlDomHandle group;
    if (zidJobs != nullptr && root.FindChild(kZidItem, &group) == kXmlOk)
        ReadZidJobs(group, zidJobs);
    if (psJobs != nullptr && root.FindChild(kPsItem, &group) == kXmlOk)
        ReadPsJobs(group, psJobs);
    if (pageMerges != nullptr && root.FindChild(kPageMerge, &group) == kXmlOk)
        ReadPageMerges(group, pageMerges);
    if (security != nullptr && root.FindChild(kSecuritySet, &group) == kXmlOk) {
        // A record the caller supplies is updated in place; otherwise one is allocated here. If
        // that fails the group is skipped and the job type is still returned.
        if (*security == nullptr)
            *security = new (std::nothrow) SecuritySetRecord{};
        if (*security != nullptr)
            ReadSecurity(group, **security);
    }
    if (waterMark != nullptr && root.FindChild(kWaterMarkSet, &group) == kXmlOk) {
        if (*waterMark == nullptr)
            *waterMark = new (std::nothrow) CWaterMarkSet();
        if (*waterMark != nullptr)
            ReadWaterMark(group, **waterMark);
    }
    if (attachments != nullptr && root.FindChild(kAttachmentFiles, &group) == kXmlOk)
        ReadAttachments(group, attachments);
    return result;
}

int ReadJobDeckFile(const char* path, CZidJob** zidJobs, CPsJob** psJobs, CPageMerge** pageMerges,
                    SecuritySetRecord** security, CWaterMarkSet** waterMark, CAttachmentFile** attachments)
{
    // A file that cannot be loaded gives -1 before any output is touched.
    std::unique_ptr<CXmlDomDocument> document = CXmlDomDocument::LoadFile(FromAnsi(path));
    if (!document)
        return -1;
    return ReadSavedForm(*document, zidJobs, psJobs, pageMerges, security, waterMark, attachments);
}

}  // namespace jobdeck
