/*
 * Loads the XML file of a Word document's structure and gives its readers forgiving access to the
 * attributes. LoadInfo compares the file's present state with that of the last file parsed, and
 * either returns the kept tree or parses anew. Copies of one LoadedInfo share the document and its
 * structure index, which is filled when Structure is first asked for it. A failed load gives an
 * empty LoadedInfo, and a missing attribute gives empty text or zero.
 */
#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <limits>
#include <mutex>
#include <string>

#include "WordInfoCore.h"
#include "settings_env/FileIO.h"
#include "xmldom/XmlText.h"

namespace docinfo {

CWideString AttrText(const xmldom::CXMLDOMNode& node, const char16_t* name)
{
    CWideString value;
    // Drops whatever a failed read may have left, so callers see empty text.
    if (node.GetAttribute(name, value) != xmldom::kXmlOk)
        value.Empty();
    return value;
}

int32_t AttrInt(const xmldom::CXMLDOMNode& node, const char16_t* name)
{
    const CWideString text = AttrText(node, name);
    return text.IsEmpty() ? 0 : xmldom::ParseIntW(text.GetText());
}

double AttrDouble(const xmldom::CXMLDOMNode& node, const char16_t* name)
{
    const CWideString text = AttrText(node, name);
    return text.IsEmpty() ? 0.0 : xmldom::ParseRealText(xmldom::ToUtf8(text).c_str());
}

int32_t TruncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // The limits are tested before the cast, because converting a double outside the range is
    // undefined in C++. So -2.7 gives -2, 3000000000 gives 2147483647 and NaN gives 0.
    if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(truncated);
}

xmldom::CXMLDOMNode LoadedInfo::Child(const char16_t* name) const
{
    xmldom::CXMLDOMNode child;
    if (root.FindChild(1, name, &child) != xmldom::kXmlOk)
        return xmldom::CXMLDOMNode();
    return child;
}

namespace {

// What tells one state of a file from another: a rewrite in place changes
// the modification or change time, a replacement the inode.
struct FileState {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const FileState&) const = default;
};

std::optional<FileState> StateOf(const std::string& name)
{
    struct stat info {};
    // Directories, pipes and other special files count as having no state, so LoadInfo does not
    // try to read them.
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    FileState state;
    state.name = name;
    state.device = info.st_dev;
    state.inode = info.st_ino;
    state.size = info.st_size;
    // Seconds and nanoseconds are joined into one number, so that two writes within the same
    // second can still differ.
    state.modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.changed = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return state;
}

// The last file parsed: its state and its tree.
struct KeptParse {
    std::mutex lock;
    FileState state;
    LoadedInfo info;
};

KeptParse& Kept()
{
    static KeptParse kept;
    return kept;
}

}  // namespace

LoadedInfo LoadInfo(const char16_t* xmlPath)
{
    if (xmlPath == nullptr || *xmlPath == 0)
        return LoadedInfo();
    const std::string name = ToSystemPath(std::u16string_view(xmlPath)).value_or(std::string());
    // Taken before the bytes are read and compared again afterwards, which reveals a change during
    // the read.
    const std::optional<FileState> state = name.empty() ? std::nullopt : StateOf(name);
    if (!state)
        return LoadedInfo();
    KeptParse& kept = Kept();
    {
        // The lock covers the lookup and the later store but not the parsing, so two threads may
        // parse the same file at once; the later store then stays.
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.info.Ok() && kept.state == *state)
            return kept.info;
    }
    std::string bytes;
    if (ReadWholeFileBytes(name, bytes, xmldom::kMaxXmlFileBytes) != FileReadResult::Ok || bytes.empty())
        return LoadedInfo();
    LoadedInfo info;
    std::shared_ptr<xmldom::CXmlDomDocument> document =
        xmldom::CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!document || xmldom::GetRootNode(&info.root, *document) != xmldom::kXmlOk)
        return LoadedInfo();
    info.document = std::move(document);
    // A new parse gets a new index, since the indexed nodes belong to this document.
    info.structure = std::make_shared<StructureIndex>();
    // Kept only when the file did not change while it was read.
    if (StateOf(name) == state) {
        std::lock_guard<std::mutex> guard(kept.lock);
        kept.state = *state;
        kept.info = info;
    }
    return info;
}

void ForgetLoadedInfo()
{
    std::lock_guard<std::mutex> guard(Kept().lock);
    // Releases the kept copy; trees already handed out live on through their shared pointers.
    Kept().info = LoadedInfo();
}

const StructureIndex& LoadedInfo::Structure() const
{
    static const StructureIndex none;
    if (!structure)
        return none;
    // Both lists empty means not filled yet. A file with neither element is therefore scanned
    // again at each call.
    if (structure->pageInfos.empty() && structure->pages.empty()) {
        const xmldom::CXMLDOMNode info = Child(u"StructureInfo");
        xmldom::CXMLDOMNode element;
        if (!info.IsEmpty() && info.GetFirstChild(&element) == xmldom::kXmlOk) {
            do {
                if (element.HasName(u"PageInfo"))
                    structure->pageInfos.push_back(element);
                else if (element.HasName(u"Page"))
                    structure->pages.push_back(element);
            } while (element.NextSiblingElement(&element) == xmldom::kXmlOk);
        }
    }
    return *structure;
}

}  // namespace docinfo
