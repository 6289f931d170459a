// Reading a job script into the run-form job record.
#include <algorithm>
#include <memory>
#include <new>
#include <climits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "jobdeck/JobDeck.h"
#include "jobdeck/JobTemplate.h"
#include "keys/CipherWrapKey.h"
#include "keys/KeyFile.h"
#include "platform/CodePage.h"
#include "script/FixedText.h"
#include "script/JobScripts.h"
#include "script/ScriptNames.h"
#include "script/ScriptPath.h"
#include "script/ScriptText.h"
#include "script/TemplateFactory.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {

using namespace names;

// One reading of a script into a record. Items enter the record's lists as
// they are read, so whatever is read stays freeable by DeleteJobParam.
class RunFormReader
{
public:
    explicit RunFormReader(JobParamEx* job) : m_job(job) {}
    // Deletes only the items kept out of the record; those in m_sources belong to the record and
    // outlive the reader. Loose items have been given no Template, because ReadTemplates runs
    // after the dropping and looks at m_sources alone.
    ~RunFormReader()
    {
        for (JobSourceItem* item : m_loose)
            delete item;
    }

    int Read(const CXmlDomHandle& root, const CWideString& path);

private:
    // ZIDItem by the Convert rules; false when memory ran out.
    bool ReadTargetsAndSources(const CXmlDomHandle& group);
    // ZIDItem by the Unbind rules; false when memory ran out, and `stopped`
    // when a target that is not a QUIR file ended the reading.
    bool ReadParts(const CXmlDomHandle& group, bool& stopped);
    void ReadTemplates(const CXmlDomHandle& group);
    void ReadRedHead(const CXmlDomHandle& group);
    void ReadValues(const CXmlDomHandle& root);

    JobTargetItem* NewTarget(const CXmlDomHandle& element, const CWideString& text);
    JobSourceItem* NewSource(const CWideString& text);
    void AppendTarget(JobTargetItem* target);
    void LinkSources();
    void PushSource(JobSourceItem* source);
    // A page number of a script: 0 and -1 keep their meanings, anything else
    // outside 1 ... INT32_MAX (or not a number) refuses the script.
    void StorePage(int32_t& field, const CWideString& text, bool end);
    void Store(char16_t* field, size_t capacity, const CWideString& text);
    template <size_t N>
    void Store(char16_t (&field)[N], const CWideString& text) { Store(field, N, text); }
    // The mapped text is what must fit the field, not the text as the script has it.
    void StorePath(char16_t (&field)[kJobTextChars], const CWideString& text) { Store(field, MapScriptPath(text)); }

    JobParamEx* m_job;
    std::vector<JobSourceItem*> m_sources;  // the record's Sources, in order
    std::vector<JobSourceItem*> m_loose;    // read but never in Sources
    // The address that takes the next target: the record's head or the last target's Next; null
    // until the first AppendTarget.
    JobTargetItem** m_targetLink = nullptr;
    JobTargetItem* m_lastTarget = nullptr;
    // This flag and m_badPage do not stop the reading. Read turns them into the result at the end,
    // so the record is filled as far as possible even for a refused script.
    bool m_tooLong = false;
    bool m_badPage = false;
    // Handed to each MakeSourceTemplate call of this reading.
    FontNameCache m_fontNames;
};

// A text that does not fit leaves the field as it was and raises the flag, so callers have nothing
// to check.
void RunFormReader::Store(char16_t* field, size_t capacity, const CWideString& text)
{
    if (!StoreField(field, capacity, text))
        m_tooLong = true;
}

// Rebuilds the head and every Next from m_sources; needed whenever ReadParts has replaced or
// erased entries there.
void RunFormReader::LinkSources()
{
    for (size_t i = 0; i < m_sources.size(); ++i)
        m_sources[i]->Next = i + 1 < m_sources.size() ? m_sources[i + 1] : nullptr;
    m_job->Sources = m_sources.empty() ? nullptr : m_sources.front();
}

// Relies on m_sources mirroring the record's list: while it is empty the head is simply
// overwritten, so the record must arrive without sources.
void RunFormReader::PushSource(JobSourceItem* source)
{
    // Linked at the end in constant time: a script of many sources reads in
    // time proportional to its size.
    if (!m_sources.empty())
        m_sources.back()->Next = source;
    else
        m_job->Sources = source;
    source->Next = nullptr;
    m_sources.push_back(source);
}

// A start of 0 becomes 1 and an end of 0 becomes -1, the same defaults that new items get. -1 is
// accepted for an end only. 2147483648 is refused by the range test, which must come before the
// cast to int32_t. A refused number leaves the field unchanged.
void RunFormReader::StorePage(int32_t& field, const CWideString& text, bool end)
{
    const std::optional<int64_t> value = ParsePageNumber(text.GetText());
    if (!value || *value < -1 || *value > INT32_MAX || (!end && *value == -1)) {
        m_badPage = true;
        return;
    }
    if (*value == 0)
        field = end ? -1 : 1;
    else
        field = static_cast<int32_t>(*value);
}

// One target with no type attribute, or with "false", is enough to replace the Kind that Read took
// from the root's name with 3. ReadParts makes the same test earlier and stops there, so for it
// this branch is not reached.
JobTargetItem* RunFormReader::NewTarget(const CXmlDomHandle& element, const CWideString& text)
{
    CWideString type;
    if (element.GetAttribute(kType, type) != kXmlOk || type == u"false")
        m_job->Kind = 3;
    JobTargetItem* target = new (std::nothrow) JobTargetItem{};
    if (target == nullptr)
        return nullptr;
    target->PageNumberStart = 1;
    target->PageNumberEnd = -1;
    StorePath(target->Path, text);
    return target;
}

// The first call walks past targets the record already holds; later calls append through the kept
// link without walking.
void RunFormReader::AppendTarget(JobTargetItem* target)
{
    if (m_targetLink == nullptr) {
        m_targetLink = &m_job->Targets;
        while (*m_targetLink != nullptr)
            m_targetLink = &(*m_targetLink)->Next;
    }
    *m_targetLink = target;
    m_targetLink = &target->Next;
    m_lastTarget = target;
}

JobSourceItem* RunFormReader::NewSource(const CWideString& text)
{
    JobSourceItem* source = new (std::nothrow) JobSourceItem{};
    if (source == nullptr)
        return nullptr;
    source->PageNumberStart = 1;
    source->PageNumberEnd = -1;
    StorePath(source->Path, text);
    return source;
}

// Page numbers and covers apply to the last source in the list, so their elements must follow a
// PSFile; before the first source they are skipped. An empty PSFile is skipped as well and leaves
// the previous source as the last one.
bool RunFormReader::ReadTargetsAndSources(const CXmlDomHandle& group)
{
    // An IsCover takes the last source out only once per PSFile: a second one
    // in a row names the cover again and leaves the list alone.
    bool lastIsNew = false;
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        if (element.HasName(kZidFile)) {
            JobTargetItem* target = NewTarget(element, text);
            if (target == nullptr)
                return false;
            AppendTarget(target);
        } else if (element.HasName(kPsFile)) {
            if (text.IsEmpty())
                continue;
            JobSourceItem* source = NewSource(text);
            if (source == nullptr)
                return false;
            PushSource(source);
            lastIsNew = true;
        } else if (m_sources.empty() || text.IsEmpty()) {
            continue;
        } else if (element.HasName(kPageNumberStart)) {
            StorePage(m_sources.back()->PageNumberStart, text, false);
        } else if (element.HasName(kPageNumberEnd)) {
            StorePage(m_sources.back()->PageNumberEnd, text, true);
        } else if (element.HasName(kIsCover) && IsNotZeroText(text)) {
            // The path is copied before the source is deleted below. With sources A and B, a first
            // IsCover stores B's path and removes B; another one right after it stores A's path,
            // and A stays listed.
            Store(m_job->CoverFile, CWideString(m_sources.back()->Path));
            if (lastIsNew) {
                delete m_sources.back();
                m_sources.pop_back();
                // The head or the new last item still points at the deleted source, so it is cut
                // here before anything walks or extends the list.
                if (m_sources.empty())
                    m_job->Sources = nullptr;
                else
                    m_sources.back()->Next = nullptr;
                lastIsNew = false;
            }
        }
    }
    return true;
}

// Here page numbers go to the last target, not to a source, and the record's Sources ends with one
// entry at most. Further sources live in m_loose and serve only to name a cover.
bool RunFormReader::ReadParts(const CXmlDomHandle& group, bool& stopped)
{
    // Sources seen since the list's one entry, each remembering the one
    // pending before it; an IsCover of "1" drops the pending one.
    struct Pending
    {
        JobSourceItem* item;
        size_t previous;  // index in `pending`, or npos
    };
    // For files A, B and C it holds A with npos, B with 0 and C with 1, while Sources holds A
    // alone. Two IsCover elements drop C, then B, and leave B's path in CoverFile. A third drops A
    // and empties Sources, and the next PSFile becomes the entry. Indices are used because growth
    // of the vector may move its elements.
    std::vector<Pending> pending;
    size_t current = std::string::npos;
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        element.GetText(text);
        if (element.HasName(kZidFile)) {
            CWideString type;
            // Tested before NewTarget, so the target that stops the reading is not added; those
            // before it stay in the record.
            if (element.GetAttribute(kType, type) != kXmlOk || type == u"false") {
                m_job->Kind = 3;
                stopped = true;
                return true;
            }
            JobTargetItem* target = NewTarget(element, text);
            if (target == nullptr)
                return false;
            AppendTarget(target);
        } else if (text.IsEmpty()) {
            continue;
        } else if (element.HasName(kPageNumberStart)) {
            // Without a target yet there is nothing to hold the number, so it is skipped.
            if (m_lastTarget != nullptr)
                StorePage(m_lastTarget->PageNumberStart, text, false);
        } else if (element.HasName(kPageNumberEnd)) {
            if (m_lastTarget != nullptr)
                StorePage(m_lastTarget->PageNumberEnd, text, true);
        } else if (element.HasName(kPsFile)) {
            JobSourceItem* source = NewSource(text);
            if (source == nullptr)
                return false;
            if (current == std::string::npos) {
                for (JobSourceItem* old : m_sources)
                    m_loose.push_back(old);
                m_sources.assign(1, source);
                LinkSources();
            } else {
                m_loose.push_back(source);
            }
            pending.push_back({source, current});
            current = pending.size() - 1;
        } else if (element.HasName(kIsCover) && text == u"1" && current != std::string::npos) {
            JobSourceItem* dropped = pending[current].item;
            Store(m_job->CoverFile, CWideString(dropped->Path));
            auto listed = std::find(m_sources.begin(), m_sources.end(), dropped);
            // Only the listed entry has to move to m_loose. The others were put there when read,
            // and adding them again would make the destructor delete them twice.
            if (listed != m_sources.end()) {
                m_sources.erase(listed);
                LinkSources();
                m_loose.push_back(dropped);
            }
            current = pending[current].previous;
        }
    }
    return true;
}

// Works by position: PSFile selects a source by its path, and a JobParameter after it names the
// template of that source. It must run after the sources are final, because m_sources is its only
// view of them.
void RunFormReader::ReadTemplates(const CXmlDomHandle& group)
{
    // The first source of each path, found in constant time per PSFile.
    std::unordered_map<std::u16string, JobSourceItem*> byPath;
    // emplace keeps an existing key, so of two sources with the same path the first one gets the
    // template.
    for (JobSourceItem* source : m_sources)
        byPath.emplace(std::u16string(source->Path), source);
    JobSourceItem* selected = nullptr;
    CWideString text;
    for (ChildElements child(group); child.More(); child.Next()) {
        const CXmlDomHandle& element = child.Current();
        if (element.GetText(text) != kXmlOk)
            continue;
        if (element.HasName(kPsFile)) {
            // Mapped in the same way as StorePath did for the source, otherwise the two paths
            // could not match.
            const CWideString path = MapScriptPath(text);
            const auto found = byPath.find(std::u16string(path.GetText(), static_cast<size_t>(path.GetLength())));
            if (found != byPath.end())
                selected = found->second;
        } else if (element.HasName(kJobParameter)) {
            if (selected == nullptr)
                continue;
            // A name that does not fit changes neither the stored name nor the template, so the
            // two stay in step.
            if (!StoreField(selected->TemplateName, text)) {
                m_tooLong = true;
                continue;
            }
            // A repeated JobParameter replaces the earlier template; without the delete that one
            // would be lost.
            delete selected->Template;
            selected->Template = MakeSourceTemplate(text, m_fontNames);
        } else if (element.HasName(kPictureFile)) {
            StorePath(m_job->CoverFile, text);
        } else if (element.HasName(kAddAllCover)) {
            m_job->AddAllCover = ParseIntW(text.GetText()) != 0 ? 1 : 0;
        }
    }
}

void RunFormReader::ReadRedHead(const CXmlDomHandle& group)
{
    CXmlDomHandle first;
    CWideString text;
    if (group.FindChild(kMergePsFile, &first) == kXmlOk && first.GetText(text) == kXmlOk)
        StorePath(m_job->RedHeadFile, text);
}

void RunFormReader::ReadValues(const CXmlDomHandle& root)
{
    // The table keeps bare pointers and so loses the array sizes: each field listed must have room
    // for kJobTextChars units, the capacity passed to Store below. path marks the texts that go
    // through MapScriptPath.
    const struct { const char16_t* name; char16_t* field; bool path; } texts[] = {
        {kWorkDir, m_job->WorkDir, true}, {kAppDir, m_job->AppDir, true},
        {kWndName, m_job->WndName, false}, {kServer, m_job->Server, false},
        {kPrinterName, m_job->PrinterName, false},
    };
    CXmlDomHandle element;
    CWideString text;
    for (const auto& value : texts) {
        // A missing element leaves the record's field as it came in; the number fields below
        // behave alike.
        if (root.FindChild(value.name, &element) == kXmlOk) {
            element.GetText(text);
            Store(value.field, kJobTextChars, value.path ? MapScriptPath(text) : text);
        }
    }
    if (root.FindChild(kJobId, &element) == kXmlOk) {
        element.GetText(text);
        m_job->JobID = ParseIntW(text.GetText());
    }
    if (root.FindChild(kEncryKey, &element) == kXmlOk) {
        element.GetText(text);
        // A key text without an ANSI form is passed on as an empty one.
        DecodeKeyText(CipherWrapPath(),
                      platform::Utf16ToAnsi(View(text)).value_or(std::string()), m_job);
    }
    // Handled after kEncryKey, so a key decoded from a file replaces one given in the script
    // itself. A file that TakeKeyFile refuses leaves the earlier key in place. A file that is
    // taken is gone afterwards, so another reading of the same script gets no key from it.
    if (root.FindChild(kEncryKeyFile, &element) == kXmlOk && element.GetText(text) == kXmlOk) {
        if (std::optional<std::string> key = TakeKeyFile(text)) {
            const CWideString keyText = FromUtf8(key->c_str());
            DecodeKeyText(CipherWrapPath(),
                          platform::Utf16ToAnsi(View(keyText)).value_or(std::string()),
                          m_job);
        }
    }
    if (root.FindChild(kKeyType, &element) == kXmlOk) {
        element.GetText(text);
        m_job->KeyType = ParseIntW(text.GetText());
    }
}

// Runs in a fixed order: the kind from the root's name, then targets and sources, then the
// templates, which need the sources, and last the single values. A root with another name leaves
// Kind as it was, and is read by the rules of ReadTargetsAndSources.
int RunFormReader::Read(const CXmlDomHandle& root, const CWideString& path)
{
    const bool unbind = root.HasName(kUnbind);
    if (root.HasName(kConvert))
        m_job->Kind = 0;
    else if (root.HasName(kMerge))
        m_job->Kind = 1;
    else if (unbind)
        m_job->Kind = 2;

    int result = 0;
    CXmlDomHandle group;
    if (root.FindChild(kZidItem, &group) == kXmlOk) {
        bool stopped = false;
        const bool complete = unbind ? ReadParts(group, stopped) : ReadTargetsAndSources(group);
        // The reading ends here without templates, red-head file, script path or single values.
        // The result is still 1 unless a page number or text was refused.
        if (stopped)
            return m_badPage ? kJobDeckBadPageRange : m_tooLong ? kJobDeckTextTooLong : 1;
        // Running out of memory gives 0 but does not end the reading; the later steps work with
        // the sources linked so far.
        result = complete ? 1 : 0;
    }
    if (root.FindChild(kPsItem, &group) == kXmlOk)
        ReadTemplates(group);
    if (root.FindChild(kPageMerge, &group) == kXmlOk)
        ReadRedHead(group);
    Store(m_job->ScriptPath, path);
    ReadValues(root);
    // When both flags are set, the page number decides the result.
    if (m_badPage)
        return kJobDeckBadPageRange;
    return m_tooLong ? kJobDeckTextTooLong : result;
}

}  // namespace

int ReadRunForm(const CXmlDomDocument& document, const CWideString& path, JobParamEx* job)
{
    CXmlDomHandle root;
    if (job == nullptr || document.GetRootElement(&root) != kXmlOk)
        return -1;
    // The temporary reader is destroyed once Read has returned, which frees its loose items; what
    // it linked stays in the record.
    return RunFormReader(job).Read(root, path);
}

int ReadJobDeckFileEx(const CWideString& path, JobParamEx* job)
{
    std::unique_ptr<CXmlDomDocument> document = CXmlDomDocument::LoadFile(path);
    if (!document)
        return -1;
    return ReadRunForm(*document, path, job);
}

}  // namespace jobdeck
