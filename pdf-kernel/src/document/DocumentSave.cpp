// The document saved again: every object reachable from Root and Info as it
// stands in memory, numbered densely, one cross-reference table, written to a
// new file beside the target and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "hul/Document.h"
#include "platform/CodePage.h"
#include "platform/FileMode.h"
#include "writer/ObjectCopy.h"

namespace {

// The output over a file descriptor of a new file.
class CPdfSaveFile : public IHULCBFileOP {
public:
    explicit CPdfSaveFile(int fd) : m_fd(fd) {}
    // Nothing is counted or deleted here: the object lives on the stack of SaveToPath, which also
    // closes the descriptor.
    int32_t AddRef() override { return 0; }
    int32_t Release() override { return 0; }
    int64_t GetSize() override { return m_size; }
    int64_t Seek(int64_t offset, int32_t origin) override
    {
        // Origin 1 counts from the position, 2 from the end, anything else from the start. Targets
        // outside the written bytes are refused and the position is kept: with 100 bytes written,
        // Seek(-10, 2) gives 90 and Seek(101, 0) gives -1.
        const int64_t base = origin == 1 ? m_pos : origin == 2 ? m_size : 0;
        if (base + offset < 0 || base + offset > m_size)
            return -1;
        m_pos = base + offset;
        return m_pos;
    }
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* bytes, int64_t count) override
    {
        if (m_pos != m_size && ::lseek(m_fd, m_pos, SEEK_SET) < 0)
            return 0;
        int64_t done = 0;
        const auto* p = static_cast<const char*>(bytes);
        // One write call may take fewer bytes than asked, so the rest is offered again. A result
        // below count tells the caller that the output failed.
        while (done < count) {
            const ssize_t n = ::write(m_fd, p + done, static_cast<size_t>(count - done));
            if (n <= 0)
                break;
            done += n;
        }
        m_pos += done;
        if (m_pos > m_size)
            m_size = m_pos;
        return done;
    }
    void Close() override {}
    bool SetMode(int32_t) override { return true; }
    int64_t Tell() override { return m_pos; }
    void GetFilePath(char16_t* out) override
    {
        if (out)
            out[0] = 0;
    }
    void SetFilePath(const char16_t*) override {}

private:
    int m_fd;
    int64_t m_pos = 0;
    int64_t m_size = 0;
};

}  // namespace

// The target is not touched until the final rename, so a failed save leaves the old file whole,
// and saving over the file being read does not disturb the reading.
bool CDLDoc::SaveToPath(const char16_t* path)
{
    if (!path || !path[0] || !m_xref)
        return false;
    const auto narrow = platform::Utf16ToUtf8(path);
    if (!narrow)
        return false;
    const std::string target = *narrow;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary file sits in the target's folder because rename cannot cross file systems:
    // out/a.pdf is written as out/.a.pdf. plus six characters chosen by mkstemp.
    std::string temp = folder + "/." + name + ".XXXXXX";
    // mkstemp creates the file readable by its owner alone, hence the mode set right after.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::fchmod(fd, platform::NewFileMode());
    CPdfSaveFile file(fd);
    bool ok = SaveTo(&file);
    // The calls stand left of && so that they run even after a failed save; otherwise the
    // descriptor would leak. Both can report write errors that the writes themselves did not.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

bool CDLDoc::SaveTo(IHULCBFileOP* output)
{
    if (!output || !m_xref)
        return false;
    // Objects in memory that win over the file's: pages' dictionaries for
    // writing, changed and new records, registered new objects.
    std::map<int32_t, CHULObjectHandle> overrides;
    LoadPages();
    // Annotation lists leave their changes in the change list first.
    for (auto& page : m_pages)
        page->CommitAnnotations();
    // Only pages for which GetResources has built a dictionary are overridden; the others are
    // fetched like any object. A change record with the same number, handled below, replaces the
    // page's entry.
    for (auto& page : m_pages) {
        CHULObjectHandle written = page->GetPageForWriting();
        if (!written.IsNone() && written.IsIndirect())
            overrides[written.GetObjNum()] = written;
    }
    CPdfObjectCollector collector(m_xref.get(), true);
    for (const auto& change : m_changes) {
        if (!change || !change->dict.IsIndirect())
            continue;
        // Records marked 3 are kept out of the new file; those marked 1 or 2 take the place of the
        // object with their number.
        if (change->change == 3)
            collector.Exclude(change->dict.GetObjNum(), change->dict.GetGenNum());
        else if (change->change == 1 || change->change == 2)
            overrides[change->dict.GetObjNum()] = change->dict;
    }
    // The lookup goes by number alone, first in the overrides, then among the registered objects;
    // false means that memory has no such object. It holds overrides by reference, so the map must
    // outlive the collector's use.
    collector.SetFetch([this, &overrides](int32_t number, int32_t, CHULObjectHandle* out) {
        auto it = overrides.find(number);
        if (it != overrides.end()) {
            *out = it->second;
            return true;
        }
        CHULObjectHandle registered = GetRegisteredObject(number);
        if (!registered.IsNull() && !registered.IsNone()) {
            *out = registered;
            return true;
        }
        return false;
    });

    CHULObjectHandle root;
    // Fetched through the collector, not GetCatalog, so that a changed catalog in the overrides is
    // the one written.
    collector.Fetch(m_xref->GetRootNum(), m_xref->GetRootGen(), &root);
    const int32_t rootNumber = root.IsIndirect() ? root.GetObjNum() : 0;
    collector.VisitWithValue(root);
    CHULObjectHandle infoRef = m_xref->GetTrailer().DictGetRaw(PdfNames::Info);
    int32_t infoNumber = 0;
    if (infoRef.GetType() == PDFOBJ_REFERENCE) {
        CHULObjectHandle info;
        if (collector.Fetch(infoRef.GetRefObjNum(), infoRef.GetRefGenNum(), &info) &&
            info.GetType() == PDFOBJ_DICTIONARY) {
            infoNumber = infoRef.GetRefObjNum();
            collector.Visit(info);
        }
    }
    // Records marked 2 are visited on their own, so they are written even when nothing reachable
    // from Root or Info refers to them.
    for (const auto& change : m_changes)
        if (change && change->change == 2 && change->dict.IsIndirect())
            collector.VisitWithValue(change->dict);

    // Dense numbers in the order collected; objects that cannot be had get
    // none (references to them are written to a free number: null).
    CPdfXRefRegistry registry(output);
    CPdfNumberMap map;
    int32_t missNumber = 0;
    std::vector<std::pair<int32_t, CHULObjectHandle>> objects;
    objects.reserve(collector.GetCount());
    // All numbers are given out before the first object is written, because an object may refer to
    // one that comes later. If 12, 7 and 30 were collected and 7 cannot be had, 12 and 30 get
    // neighbouring numbers.
    for (size_t i = 0; i < collector.GetCount(); ++i) {
        int32_t number = 0;
        int32_t generation = 0;
        CHULObjectHandle value;
        if (!collector.GetEntry(i, &number, &generation) || !collector.GetObject(i, &value))
            continue;
        const int32_t assigned = registry.Allocate();
        map.Add(number, generation, assigned, 0);
        objects.emplace_back(assigned, std::move(value));
    }
    map.SetMissSource(&registry, &missNumber);
    bool ok = registry.WriteHeader();
    for (const auto& [number, value] : objects) {
        if (!ok)
            break;
        ok = PdfWriteObject(&registry, number, value, &map);
    }
    int32_t newRoot = 0;
    int32_t newInfo = 0;
    // newRoot stays 0 if the catalog got no number, and the save then fails. A missing Info is no
    // error: newInfo is passed on as 0.
    map.Find(rootNumber, &newRoot);
    if (infoNumber != 0)
        map.Find(infoNumber, &newInfo);
    char id[33] = {};
    GetFileID(id);
    ok = ok && newRoot != 0 && registry.WriteTrailer(newRoot, newInfo, id) && !registry.Failed();
    return ok;
}
