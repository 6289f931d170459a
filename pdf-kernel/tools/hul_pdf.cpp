// hul_pdf: an example host of the kernel's exports. It holds documents as
// IHULDoc and reaches the writers through HUL_CreateModifyDoc,
// HUL_CreateWaterMarkDoc and SaveToPath.
//   hul_pdf modify IN OUT keep 3,1-2 [--angle A]
//                         | remove F L | insert OTHER AT [--after] [--angle A]
//                         | replace OTHER F L FROM [--angle A] | rotate F L A
//                         | copy | substitute OTHER TABLE   (TABLE: 0,2,0,...)
//   hul_pdf stamp TARGET OUT WM [WM2 ...] [--first F --last L]
//   hul_pdf save IN OUT
//   hul_pdf print IN [--queue Q | --spool OUT.ps] --pages F-L --dpi D [--stencil 0|1|2]
//                 [--no-passthrough] [--band] [--subsample]
//     pages F to L (1-based) printed through the processing document; without
//     --queue or --spool, the default print queue
//   hul_pdf embed-fonts IN OUT
//   hul_pdf recode IN OUT --color T --gray T --bilevel T [--loss L]
//   hul_pdf annots list IN [--page N] | annots edit IN OUT SCRIPT (HulAnnots.cpp)
// Options: --password=PW for enciphered inputs, --temp=DIR the kernel's
// temporary folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HulAnnots.h"
#include "hul/HULKernel.h"
#include "pixelcodec/PixelCodec.h"
#include "platform/CodePage.h"
#include "platform/FileMode.h"

namespace {

// Both globals are set in main before the kernel starts. The password has to be global because the
// callback's parameters leave no room for data of the program's own.
std::string g_password;
std::string g_tempFolder;

// Answers the kernel's request for a password: 1 with the password filled in, 0 to give up.
int AnswerPassword(void* record, const char16_t*)
{
    auto* r = static_cast<HULPasswordRecord*>(record);
    // There is one password to offer, so a second attempt would only repeat the wrong answer.
    if (r->attempt > 1)
        return 0;
    // Cuts a password too long for the field and always ends it with a zero byte.
    std::snprintf(r->password, sizeof(r->password), "%s", g_password.c_str());
    return 1;
}

// A new file written beside its path and renamed over it when complete.
class FileOutput : public IHULCBFileOP {
public:
    // The temporary name is built from m_path, so m_path must stay declared before m_temp. Lying
    // in the same directory, the file can be renamed over the target without crossing file
    // systems.
    explicit FileOutput(std::string path) : m_path(std::move(path)), m_temp(m_path + ".XXXXXX")
    {
        // mkstemp replaces the X's in place, so from here on m_temp holds the name of the real
        // file.
        m_fd = ::mkstemp(m_temp.data());
    }
    ~FileOutput() override
    {
        // Reached with an open descriptor only when Commit was never called: the unfinished file
        // goes and whatever was at the target path stays.
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_temp.c_str());
        }
    }
    bool IsOpen() const { return m_fd >= 0; }
    // Puts the finished file in place and returns true only if each step worked. It can succeed
    // once; a second call finds no descriptor and returns false.
    bool Commit()
    {
        if (m_fd < 0)
            return false;
        // mkstemp creates a file only its owner can read, so the usual mode is set before the file
        // takes its final name.
        const bool ok = !m_failed && ::fchmod(m_fd, platform::NewFileMode()) == 0 && ::close(m_fd) == 0;
        m_fd = -1;
        // After any failed write or step the temporary file is removed and the target path keeps
        // its old content.
        if (!ok || std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
            ::unlink(m_temp.c_str());
            return false;
        }
        return true;
    }
    // Not reference counted: Modify and Stamp hold the object as a local variable, so Release must
    // not delete it.
    int32_t AddRef() override { return 0; }
    int32_t Release() override { return 0; }
    int64_t GetSize() override { return m_size; }
    int64_t Seek(int64_t offset, int32_t origin) override
    {
        // Origin 1 counts from the current position, 2 from the end and any other value from the
        // start. With a size of 100, Seek(-10, 2) goes to 90.
        const int64_t base = origin == 1 ? m_pos : origin == 2 ? m_size : 0;
        // A target before the start or past the end is refused with -1 and the position stays, so
        // the file never gets a gap.
        if (base + offset < 0 || base + offset > m_size)
            return -1;
        m_pos = base + offset;
        return m_pos;
    }
    // The output is for writing only; a read gives no bytes.
    int64_t Read(void*, int64_t) override { return 0; }
    int64_t Write(const void* bytes, int64_t count) override
    {
        // Seek only changes m_pos, so the descriptor is moved here, before each write.
        if (m_fd < 0 || ::lseek(m_fd, m_pos, SEEK_SET) < 0) {
            m_failed = true;
            return 0;
        }
        int64_t done = 0;
        // write may take fewer bytes than asked, so the rest is offered again until all are gone
        // or a call makes no progress.
        while (done < count) {
            const ssize_t n = ::write(m_fd, static_cast<const char*>(bytes) + done, static_cast<size_t>(count - done));
            if (n <= 0)
                break;
            done += n;
        }
        // The flag is never cleared, so one short write is enough for Commit to refuse the file,
        // even if later writes work.
        if (done != count)
            m_failed = true;
        m_pos += done;
        // Only writing past the end makes the file larger: 10 bytes at position 0 of a 100-byte
        // file leave the size at 100.
        m_size = std::max(m_size, m_pos);
        return done;
    }
    void Close() override {}
    bool SetMode(int32_t) override { return true; }
    int64_t Tell() override { return m_pos; }
    void GetFilePath(char16_t* out) override
    {
        // The kernel is given an empty path, not the temporary name.
        if (out)
            out[0] = 0;
    }
    void SetFilePath(const char16_t*) override {}

private:
    std::string m_path;
    std::string m_temp;
    int m_fd = -1;
    int64_t m_pos = 0;
    int64_t m_size = 0;
    bool m_failed = false;
};

// The documents opened, destroyed at the end.
struct Documents {
    // Owns the documents; the pointers Open returns are borrowed and must not be destroyed by the
    // commands.
    std::vector<CDLDoc*> docs;
    ~Documents()
    {
        for (CDLDoc* doc : docs)
            HUL_DestroyDoc(&doc);
    }
    // Returns null if the document cannot be created, opened or has no pages; only the last two
    // print a message.
    CDLDoc* Open(const char* path)
    {
        CDLDoc* doc = nullptr;
        if (HUL_CreateDoc(&doc) != 0 || !doc)
            return nullptr;
        // Stored before the file is opened, so that a document whose file fails to open is
        // destroyed as well.
        docs.push_back(doc);
        IHULDoc* host = doc;
        auto wide = platform::Utf8ToUtf16(path);
        if (!wide || !host->OpenFile(wide->c_str()) || host->GetPageCount() <= 0) {
            std::fprintf(stderr, "hul_pdf: %s does not open\n", path);
            return nullptr;
        }
        return doc;
    }
};

// Returns 2, the exit status for a wrong command line, so callers can write "return Usage()".
int Usage()
{
    std::fprintf(stderr,
                 "usage: hul_pdf modify IN OUT keep 3,1-2 | remove F L | insert OTHER AT [--after] [--angle A]\n"
                 "                      | replace OTHER F L FROM [--angle A] | rotate F L A | copy\n"
                 "                      | substitute OTHER TABLE\n"
                 "       hul_pdf stamp TARGET OUT WM [WM2 ...] [--first F --last L]\n"
                 "       hul_pdf save IN OUT\n"
                 "       hul_pdf print IN [--queue Q | --spool OUT.ps] --pages F-L --dpi D [--stencil 0|1|2]\n"
                 "                     [--no-passthrough] [--band] [--subsample]\n"
                 "       hul_pdf embed-fonts IN OUT\n"
                 "       hul_pdf recode IN OUT --color T --gray T --bilevel T [--loss L]\n"
                 "       hul_pdf annots list IN [--page N] | annots edit IN OUT SCRIPT\n");
    return 2;
}

// Accepts the text only if all of it is one decimal number within a thousand million either way,
// which fits an int32_t: "12x" and an empty text are refused. On failure the output is left alone,
// so defaults survive.
bool ParseInt(const char* text, int32_t* out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < -1000000000L || value > 1000000000L)
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// Turns "3,1-2" into the ranges 3-3 and 1-2, in the order given. It does not check that first
// comes before last or that the pages exist. On failure the output may already hold earlier parts.
bool ParseRanges(const std::string& text, std::vector<PageRange>* out)
{
    size_t start = 0;
    // The equal case lets the empty part after a trailing comma through to ParseInt, which refuses
    // it, so "1," is an error.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = part.find('-');
        PageRange range{};
        if (dash == std::string::npos) {
            if (!ParseInt(part.c_str(), &range.first))
                return false;
            range.last = range.first;
        } else if (!ParseInt(part.substr(0, dash).c_str(), &range.first) ||
                   !ParseInt(part.substr(dash + 1).c_str(), &range.last)) {
            return false;
        }
        out->push_back(range);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return !out->empty();
}

// Takes its arguments by value because it removes the options from them. What is left is IN, OUT,
// the operation and its own arguments, which are then matched by count.
int Modify(std::vector<std::string> args)
{
    int32_t angle = 0;
    bool after = false;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--after") {
            after = true;
            // The next argument moves into this place, so i is not advanced after an erase.
            args.erase(args.begin() + static_cast<long>(i));
        } else if (args[i] == "--angle" && i + 1 < args.size()) {
            if (!ParseInt(args[i + 1].c_str(), &angle))
                return Usage();
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    if (args.size() < 3)
        return Usage();
    Documents docs;
    CDLDoc* source = docs.Open(args[0].c_str());
    if (!source)
        return 1;
    const std::string& op = args[2];
    // The new bytes go to a temporary file, so IN is not overwritten while it is being read, even
    // if OUT names the same path.
    FileOutput output(args[1]);
    if (!output.IsOpen()) {
        std::fprintf(stderr, "hul_pdf: %s cannot be written\n", args[1].c_str());
        return 1;
    }
    IHULModifyDoc* modify = nullptr;
    if (HUL_CreateModifyDoc(&modify, source, &output) != 0)
        return 1;
    // Stays false when a second document does not open, so such a case ends in the failure message
    // below and OUT is not replaced.
    bool ok = false;
    int32_t a = 0, b = 0, c = 0;
    // Each branch tests the argument count and parses its numbers within the condition, so a wrong
    // count or a bad number falls through to the usage text.
    if (op == "keep" && args.size() == 4) {
        std::vector<PageRange> ranges;
        if (!ParseRanges(args[3], &ranges)) {
            HUL_DestroyModifyDoc(&modify);
            return Usage();
        }
        ok = modify->KeepPages(ranges.data(), static_cast<int32_t>(ranges.size()), angle, nullptr, 0);
    } else if (op == "remove" && args.size() == 5 && ParseInt(args[3].c_str(), &a) && ParseInt(args[4].c_str(), &b)) {
        ok = modify->RemovePages(a, b, nullptr, 0);
    } else if (op == "insert" && args.size() == 5 && ParseInt(args[4].c_str(), &a)) {
        CDLDoc* other = docs.Open(args[3].c_str());
        ok = other && modify->InsertPages(other, a, angle, after, nullptr, 0);
    } else if (op == "replace" && args.size() == 7 && ParseInt(args[4].c_str(), &a) &&
               ParseInt(args[5].c_str(), &b) && ParseInt(args[6].c_str(), &c)) {
        CDLDoc* other = docs.Open(args[3].c_str());
        ok = other && modify->ReplacePages(other, a, b, c, angle, nullptr, 0);
    } else if (op == "rotate" && args.size() == 6 && ParseInt(args[3].c_str(), &a) &&
               ParseInt(args[4].c_str(), &b) && ParseInt(args[5].c_str(), &c)) {
        ok = modify->RotatePages(a, b, c, nullptr, 0);
    } else if (op == "copy" && args.size() == 3) {
        ok = modify->SaveCopy(nullptr, 0);
    } else if (op == "substitute" && args.size() == 5) {
        CDLDoc* other = docs.Open(args[3].c_str());
        std::vector<PageSubstitution> table;
        std::vector<PageRange> pages;
        // Borrows the range parser for the comma list and uses only the first number of each part:
        // "0,2,0" gives the entries 0, 2 and 0.
        if (other && ParseRanges(args[4], &pages)) {
            for (const PageRange& p : pages)
                table.push_back({0, p.first});
            ok = modify->SubstitutePages(other, table.data(), static_cast<int32_t>(table.size()), nullptr, 0);
        }
    } else {
        HUL_DestroyModifyDoc(&modify);
        return Usage();
    }
    // Must come before Commit: the modify document holds a pointer to the output, which accepts no
    // more bytes once committed.
    HUL_DestroyModifyDoc(&modify);
    if (!ok || !output.Commit()) {
        std::fprintf(stderr, "hul_pdf: %s failed\n", op.c_str());
        return 1;
    }
    return 0;
}

// Opens the target and all the marks before the output is created, so an unreadable mark ends the
// command without a temporary file.
int Stamp(std::vector<std::string> args)
{
    int32_t first = 1;
    // The largest int32_t, so without --last no page number lies beyond the range.
    int32_t last = 0x7fffffff;
    for (size_t i = 0; i < args.size();) {
        if ((args[i] == "--first" || args[i] == "--last") && i + 1 < args.size()) {
            if (!ParseInt(args[i + 1].c_str(), args[i] == "--first" ? &first : &last))
                return Usage();
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        } else {
            ++i;
        }
    }
    if (args.size() < 3)
        return Usage();
    Documents docs;
    CDLDoc* target = docs.Open(args[0].c_str());
    if (!target)
        return 1;
    // Borrowed pointers in command-line order; docs destroys the documents themselves.
    std::vector<CDLDoc*> marks;
    for (size_t i = 2; i < args.size(); ++i) {
        CDLDoc* mark = docs.Open(args[i].c_str());
        if (!mark)
            return 1;
        marks.push_back(mark);
    }
    FileOutput output(args[1]);
    IHULWaterMarkDoc* stamp = nullptr;
    if (!output.IsOpen() || HUL_CreateWaterMarkDoc(&stamp, &output) != 0)
        return 1;
    const bool ok = stamp->StampWaterMarks(target, marks.data(), static_cast<int32_t>(marks.size()), first, last,
                                           nullptr, 0, nullptr, 0, nullptr);
    HUL_DestroyWaterMarkDoc(&stamp);
    if (!ok || !output.Commit()) {
        std::fprintf(stderr, "hul_pdf: stamp failed\n");
        return 1;
    }
    return 0;
}

// Hands the target path to the kernel's own save, so FileOutput and its rename on success take no
// part here.
int Save(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage();
    Documents docs;
    CDLDoc* doc = docs.Open(args[0].c_str());
    if (!doc)
        return 1;
    IHULDoc* host = doc;
    auto wide = platform::Utf8ToUtf16(args[1]);
    if (!wide || !host->SaveToPath(wide->c_str())) {
        std::fprintf(stderr, "hul_pdf: %s cannot be saved\n", args[1].c_str());
        return 1;
    }
    return 0;
}

int Print(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage();
    std::string queue, spool;
    // A last page of -1 means no range was given; it is replaced by the page count once the
    // document is open.
    int32_t first = 1, last = -1, stencil = 1;
    double dpi = 300;
    bool passThrough = true;
    int32_t flags = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but stands last matches no branch and ends in the usage
        // text.
        const bool more = i + 1 < args.size();
        if (a == "--queue" && more) {
            queue = args[++i];
        } else if (a == "--spool" && more) {
            spool = args[++i];
        } else if (a == "--pages" && more) {
            const std::string range = args[++i];
            const size_t dash = range.find('-');
            // The dash is required, so a single page is written "5-5"; a plain "5" is refused, and
            // so is a range that runs backwards.
            if (dash == std::string::npos || !ParseInt(range.substr(0, dash).c_str(), &first) ||
                !ParseInt(range.substr(dash + 1).c_str(), &last) || first < 1 || last < first)
                return Usage();
        } else if (a == "--dpi" && more) {
            int32_t value = 0;
            if (!ParseInt(args[++i].c_str(), &value) || value < 1 || value > 4800)
                return Usage();
            dpi = value;
        } else if (a == "--stencil" && more) {
            if (!ParseInt(args[++i].c_str(), &stencil) || stencil < 0 || stencil > 2)
                return Usage();
        } else if (a == "--no-passthrough") {
            passThrough = false;
        } else if (a == "--band") {
            flags |= 0x1;
        } else if (a == "--subsample") {
            flags |= 0x100;
        } else {
            return Usage();
        }
    }
    // The two targets exclude each other. With neither, both pointers in the job stay null.
    if (!queue.empty() && !spool.empty())
        return Usage();
    Documents docs;
    CDLDoc* doc = docs.Open(args[0].c_str());
    if (!doc)
        return 1;
    IHULDoc* host = doc;
    const int32_t pageCount = host->GetPageCount();
    if (last < 0)
        last = pageCount;
    // This can only be checked once the document is open. A range that is too long is an error and
    // is not cut to fit.
    if (last > pageCount) {
        std::fprintf(stderr, "hul_pdf: %s has %d pages\n", args[0].c_str(), pageCount);
        return 1;
    }
    IHULProcDoc* proc = nullptr;
    if (HUL_CreateProcDoc(&proc) != 0 || !proc)
        return 1;
    proc->SetDocument(doc);
    HULPrintJobRecord job;
    // The job record only points at these strings, so queue, spool and title have to stay alive
    // until PrintPages returns.
    job.queue = queue.empty() ? nullptr : queue.c_str();
    job.spoolPath = spool.empty() ? nullptr : spool.c_str();
    // The file name without its directories: "dir/a.pdf" gives "a.pdf", and a path with no slash
    // is used whole.
    const std::string title = args[0].substr(args[0].rfind('/') == std::string::npos ? 0 : args[0].rfind('/') + 1);
    job.title = title.c_str();
    job.dpi = dpi;
    job.passThrough = passThrough;
    job.outputMode = 1;
    job.stencilMethod = stencil;
    job.printFlags = flags;
    std::vector<HULPrintPageRecord> pages;
    // The records count pages from 0, so --pages 3-5 becomes 2, 3 and 4.
    for (int32_t p = first; p <= last; ++p)
        pages.push_back(HULPrintPageRecord{p - 1});
    const int32_t printed = proc->PrintPages(&job, pages.data(), int32_t(pages.size()));
    HUL_DestroyProcDoc(&proc);
    // Anything but the full number of pages counts as failure, including a job that stopped part
    // way.
    if (printed != int32_t(pages.size())) {
        std::fprintf(stderr, "hul_pdf: the job could not be %s\n", spool.empty() ? "submitted" : "written");
        return 1;
    }
    std::printf("printed %d pages\n", printed);
    return 0;
}

// Follows the same steps as Save, with the kernel call that embeds fonts as it writes.
int EmbedFonts(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage();
    Documents docs;
    CDLDoc* doc = docs.Open(args[0].c_str());
    if (!doc)
        return 1;
    IHULDoc* host = doc;
    auto wide = platform::Utf8ToUtf16(args[1]);
    if (!wide || !host->EmbedFontsAndSave(wide->c_str())) {
        std::fprintf(stderr, "hul_pdf: %s cannot be saved with embedded fonts\n", args[1].c_str());
        return 1;
    }
    return 0;
}

// Reads options as name and value pairs after IN and OUT, and checks them all before the document
// is opened.
int Recode(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    // Both records start zeroed, so an image type or loss level not given on the command line
    // stays 0.
    EncodeImageInfo info{};
    EncodeRequest request{};
    // The request points to the local info, which is why --loss can be set there after this line
    // and why info must outlive the save call.
    request.Image = &info;
    for (size_t i = 2; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return Usage();
        char* end = nullptr;
        const long value = std::strtol(args[i + 1].c_str(), &end, 10);
        // Refuses text with no digits, text with anything after the number, and values outside 0
        // to 1000.
        if (end == args[i + 1].c_str() || *end != '\0' || value < 0 || value > 1000)
            return Usage();
        if (args[i] == "--color")
            request.ColorType = static_cast<int32_t>(value);
        else if (args[i] == "--gray")
            request.GrayType = static_cast<int32_t>(value);
        else if (args[i] == "--bilevel")
            request.MonoType = static_cast<int32_t>(value);
        else if (args[i] == "--loss")
            info.LossLevel = static_cast<uint32_t>(value);
        else
            return Usage();
    }
    Documents docs;
    CDLDoc* doc = docs.Open(args[0].c_str());
    if (!doc)
        return 1;
    IHULDoc* host = doc;
    auto wide = platform::Utf8ToUtf16(args[1]);
    if (!wide || !host->SaveWithRecodedImages(wide->c_str(), &request, nullptr)) {
        std::fprintf(stderr, "hul_pdf: %s cannot be saved with re-encoded images\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Takes out the two global options, starts the kernel, runs one command and shuts the kernel down.
// The exit status is the command's own: 0 for success, 1 for failure, 2 for wrong usage.
int main(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // The global options may stand anywhere, as they are removed before the command is picked.
        // The 11 and 7 are the lengths of the prefixes, so the value starts right after the equals
        // sign.
        if (std::strncmp(argv[i], "--password=", 11) == 0)
            g_password = argv[i] + 11;
        else if (std::strncmp(argv[i], "--temp=", 7) == 0)
            g_tempFolder = argv[i] + 7;
        else
            args.emplace_back(argv[i]);
    }
    if (args.empty())
        return Usage();
    const std::u16string tempFolder = platform::Utf8ToUtf16(g_tempFolder).value_or(std::u16string());
    // A missing or unconvertible folder name is passed as null, not as an empty string.
    if (HUL_Initialize(nullptr, tempFolder.empty() ? nullptr : tempFolder.c_str()) != 0)
        return 1;
    // Registered before any command runs, so the password is ready for the first document opened.
    if (!g_password.empty())
        HUL_SetCheckPwdCallbackFunc(AnswerPassword);
    // Copied, since the erase below moves the next argument into the front place.
    const std::string command = args.front();
    args.erase(args.begin());
    int result = 2;
    if (command == "modify")
        result = Modify(args);
    else if (command == "stamp")
        result = Stamp(args);
    else if (command == "save")
        result = Save(args);
    else if (command == "print")
        result = Print(args);
    else if (command == "embed-fonts")
        result = EmbedFonts(args);
    else if (command == "recode")
        result = Recode(args);
    else if (command == "annots") {
        // HulAnnots reports a wrong command line by returning 2, and the usage text is printed
        // here on its behalf.
        result = HulAnnots(args);
        if (result == 2)
            Usage();
    } else {
        result = Usage();
    }
    // Runs after the command has returned, when its local Documents has already destroyed its
    // documents, so none of them outlives the kernel.
    HUL_Destroy();
    return result;
}
