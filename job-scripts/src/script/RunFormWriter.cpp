// Writing the run form of a job script from the job records.
#include <optional>
#include <vector>

#include "keys/KeyFile.h"
#include "script/FixedText.h"
#include "script/JobScripts.h"
#include "script/ScriptNames.h"
#include "script/ScriptText.h"
#include "template/TemplateLookup.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {

using namespace names;

// One entry of the caller's source list with its texts already copied out, so the writers below
// can index it by rank and never touch the records again.
struct Source
{
    CWideString path;
    CWideString templateName;
    int pageStart;
    int pageEnd;
};

struct Target
{
    CWideString path;
    int pageStart;
    int pageEnd;
};

// The texts of the caller's records, each read only inside its field.
bool ReadRecords(const JobSourceItem* sources, const JobTargetItem* targets, std::vector<Source>& sourceList,
                 std::vector<Target>& targetList)
{
    // One unreadable text fails the whole read. The caller then returns 0 before any document
    // exists, so no half-read job reaches the disk.
    for (const JobSourceItem* item = sources; item != nullptr; item = item->Next) {
        std::optional<CWideString> path = FieldText(item->Path);
        std::optional<CWideString> name = FieldText(item->TemplateName);
        if (!path || !name)
            return false;
        sourceList.push_back({*path, *name, item->PageNumberStart, item->PageNumberEnd});
    }
    for (const JobTargetItem* item = targets; item != nullptr; item = item->Next) {
        std::optional<CWideString> path = FieldText(item->Path);
        if (!path)
            return false;
        targetList.push_back({*path, item->PageNumberStart, item->PageNumberEnd});
    }
    return true;
}

// An empty path adds nothing but still counts as success, so the callers go on with the elements
// that follow the target.
bool AddTarget(const CXmlDomHandle& group, const Target& target)
{
    if (target.path.IsEmpty())
        return true;
    CXmlDomHandle file;
    if (!AddTextElement(group, kZidFile, target.path, &file))
        return false;
    // Only a path with this extension gets the type attribute, and then the result hangs on
    // setting it. For other paths the first half of the test is already true and the attribute is
    // left alone.
    return !HasExtension(View(target.path), u"quir") || file.SetAttributeTrue(kType) == kXmlOk;
}

// The page numbers and the cover flag belong to the file element before them. The chain stops at
// the first failure, so a number is never written without its file.
bool AddSource(const CXmlDomHandle& group, const Source& source)
{
    return AddTextElement(group, kPsFile, source.path) && AddIntElement(group, kPageNumberStart, source.pageStart) &&
           AddIntElement(group, kPageNumberEnd, source.pageEnd) && AddFlagElement(group, kIsCover, 0);
}

// Convert and Merge: after every target the picture and all sources.
void WriteTargets(const CXmlDomHandle& group, const std::vector<Target>& targets,
                  const std::vector<Source>& sources, const CWideString& picture)
{
    // With two targets and sources A and B the group reads: target 1, picture, A, B, target 2,
    // picture, A, B. The elements are siblings, and ReadZidJobs gives each page file to the
    // nearest target before it, so the sources must be repeated for every target.
    for (const Target& target : targets) {
        if (!AddTarget(group, target))
            return;
        // The picture goes in as a one-page cover, from page 1 to page 1, ahead of the sources. An
        // empty picture path leaves out all four elements.
        if (!picture.IsEmpty() &&
            !(AddTextElement(group, kPsFile, picture) && AddIntElement(group, kPageNumberStart, 1) &&
              AddIntElement(group, kPageNumberEnd, 1) && AddFlagElement(group, kIsCover, 1)))
            return;
        for (const Source& source : sources) {
            if (!AddSource(group, source))
                return;
        }
    }
}

// Unbind: every part with its page range, paired with the source of the same rank.
void WriteParts(const CXmlDomHandle& group, const std::vector<Target>& targets, const std::vector<Source>& sources,
                const CWideString& picture)
{
    // The lists may differ in length. With three targets and two sources the third part gets its
    // page range but no source, and with more sources than targets the surplus is not written
    // here.
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& target = targets[i];
        if (!AddTarget(group, target))
            return;
        if (!picture.IsEmpty() &&
            !(AddTextElement(group, kPsFile, picture) && AddFlagElement(group, kIsCover, 1)))
            return;
        // This is the range of the target itself. The range of the paired source follows
        // separately from AddSource.
        if (!AddIntElement(group, kPageNumberStart, target.pageStart) ||
            !AddIntElement(group, kPageNumberEnd, target.pageEnd))
            return;
        if (i < sources.size() && !AddSource(group, sources[i]))
            return;
    }
}

// Writes one flat run of elements for each source. ReadPsJobs starts a job at the file element and
// gives it what comes after, so the file has to stay first.
void WriteTemplates(const CXmlDomHandle& root, const std::vector<Source>& sources, int type,
                    const CWideString& picture, bool addAllCover)
{
    CXmlDomHandle group = root.AddChild(kPsItem);
    if (group.IsEmpty())
        return;
    for (const Source& source : sources) {
        if (!source.path.IsEmpty() && !AddTextElement(group, kPsFile, source.path))
            return;
        if (!source.templateName.IsEmpty() && !AddTextElement(group, kJobParameter, source.templateName))
            return;
        // Type 3 is the unbind job, the same case that sends the targets through WriteParts.
        if (type == 3 && !picture.IsEmpty() && !AddTextElement(group, kPictureFile, picture))
            return;
        if (addAllCover && !AddFlagElement(group, kAddAllCover, 1))
            return;
    }
}

// Joins page 1 of the first target with page 1 of the red head file. Later targets get no such
// entry, and with no targets the first element is written with an empty text.
void WriteRedHead(const CXmlDomHandle& root, const std::vector<Target>& targets, const CWideString& redHead)
{
    CXmlDomHandle group = root.AddChild(kPageMerge);
    if (group.IsEmpty())
        return;
    const CWideString firstTarget = targets.empty() ? CWideString() : targets.front().path;
    if (AddTextElement(group, kMergeZidFile, firstTarget) && AddTextElement(group, kMergePsFile, redHead) &&
        AddIntElement(group, kMergeZidPage, 1))
        AddIntElement(group, kMergePsPage, 1);
}

// A null text means the element is left out, which counts as success. An empty string still gets
// its element.
bool AddOptionalText(const CXmlDomHandle& root, const char16_t* name, const char16_t* text)
{
    return text == nullptr || AddTextElement(root, name, CWideString(text));
}

}  // namespace

// Returns 1 once the script is saved and 0 otherwise. The group writers report nothing back, so a
// group that stops early stays short and the run continues, while a failure in the elements
// directly under the root ends it with 0.
int WriteJobDeckFileEx(const CWideString& path, const JobSourceItem* sources, const JobTargetItem* targets,
                       int type, const RunFormValues& values)
{
    std::vector<Source> sourceList;
    std::vector<Target> targetList;
    if (!ReadRecords(sources, targets, sourceList, targetList))
        return 0;
    const CWideString picture(values.picture);

    CXmlDomDocument document;
    const CXmlDomHandle root = document.CreateWithRoot(RootName(type));
    if (root.IsEmpty())
        return 0;

    // A non-null list yields at least one entry in targetList, so the group is not created for an
    // empty target list.
    if (targets != nullptr) {
        CXmlDomHandle group = root.AddChild(kZidItem);
        if (!group.IsEmpty() && type == 3)
            WriteParts(group, targetList, sourceList, picture);
        else if (!group.IsEmpty())
            WriteTargets(group, targetList, sourceList, picture);
    }
    // Only the low byte of the flag counts: 0x101 masks to 1 and switches it on, while 0x100 masks
    // to 0 and 2 stays 2, both leaving it off.
    if (sources != nullptr)
        WriteTemplates(root, sourceList, type, picture, (values.addAllCover & 0xFF) == 1);
    if (values.redHeadFile != nullptr && *values.redHeadFile != 0)
        WriteRedHead(root, targetList, CWideString(values.redHeadFile));
    if (values.attachments != nullptr)
        WriteAttachments(root, values.attachments);

    // These come before the key file is stored, so a failure here can return at once with nothing
    // to clean up.
    if (!AddOptionalText(root, kWorkDir, values.workDir) || !AddOptionalText(root, kAppDir, values.appDir) ||
        !AddIntElement(root, kJobId, values.jobId) || !AddOptionalText(root, kWndName, values.wndName) ||
        !AddOptionalText(root, kServer, values.server) || !AddOptionalText(root, kPrinterName, values.printerName))
        return 0;

    // The key never enters the script: it goes to a private key file that the
    // script names and that the reader removes once it has read it.
    std::optional<CWideString> keyFile;
    // From here on a file exists beside the document, and every failing path below has to pass the
    // removal at the end.
    if (values.keyText != nullptr) {
        keyFile = StoreKeyFile(CWideString(values.keyText));
        if (!keyFile)
            return 0;
    }
    // The key type is written even when there is no key text.
    const bool built = (!keyFile || AddTextElement(root, kEncryKeyFile, *keyFile)) &&
                       AddIntElement(root, kKeyType, values.keyType);
    if (built && document.Save(WithoutQuestionMarks(path)))
        return 1;
    // The script that would name the key file was not saved, so the file is taken away again
    // instead of being left behind.
    if (keyFile)
        RemoveKeyFile(*keyFile);
    return 0;
}

}  // namespace jobdeck
