/*
 * Gives printer tests a fake automation host and the means to make and read back real books. While
 * a HostScope lives, the print code's host factory hands out the test's ScriptedHost, which logs
 * each incoming call and lets the test's handler answer it, often with further named objects.
 * Books come from a PDF cut by qpdf and sent through the printer side, whose destination is passed
 * in the job settings file rather than on the command line. Reading goes through an external
 * script, whose text output is searched for page counts and page texts.
 */
#include "PrinterTestSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "FileFilter.h"
#include "dravo_test/Shell.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"
#include "settings_env/ProfileFile.h"

namespace printer_test {

platform::automation::ObjectHandle ScriptedHost::Create(const std::u16string& progId)
{
    // Counted before the failure check, so a refused program id still shows up as an attempt.
    ++creations;
    for (const std::u16string& failing : failingProgIds)
        if (failing == progId)
            throw AutomationError(platform::automation::kHostFailed, "CreateObject", "not installed");
    return Obj("app").AsObject("Create");
}

AutoVariant ScriptedHost::Invoke(platform::automation::ObjectHandle object, InvokeKind kind, int32_t dispId,
                                 const std::string& member, std::vector<AutoArg>& args)
{
    // A handle that was released or never issued is logged as "?". Looking it up with count()
    // first keeps operator[] from inserting an entry that LiveNames would then list.
    Call call{m_objects.count(object.id) ? m_objects[object.id] : std::string("?"), kind, dispId, member, {}};
    // Recorded without owning an object argument: the caller releases it.
    for (const AutoArg& arg : args)
        call.args.push_back(arg.value.Type() == platform::automation::VariantType::Object
                                ? AutoVariant(platform::automation::ObjectHandle(arg.value.AsObject("arg").id))
                                : arg.value);
    // Logged before the handler runs, so a call the handler fails by throwing is still counted.
    m_calls.push_back(call);
    if (!handler)
        return AutoVariant();
    return handler(*this, call, args);
}

void ScriptedHost::Release(platform::automation::ObjectHandle object)
{
    // Only an erase that removed something lowers the count. A second release of the same handle
    // would otherwise wrap the unsigned value below zero.
    if (m_objects.erase(object.id))
        --live;
}

AutoVariant ScriptedHost::Obj(const std::string& name)
{
    // Ids are not reused, so two handles with the same name are separate entries and each needs
    // its own release.
    const uint64_t id = m_next++;
    m_objects[id] = name;
    ++live;
    return AutoVariant(platform::automation::ObjectHandle(id));
}

size_t ScriptedHost::Count(const std::string& object, int32_t dispId, InvokeKind kind) const
{
    size_t n = 0;
    for (const Call& call : m_calls)
        if (call.object == object && call.dispId == dispId && call.kind == kind)
            ++n;
    return n;
}

HostScope::HostScope(std::shared_ptr<ScriptedHost> host)
{
    // The lambda holds a shared pointer, which keeps the host alive as long as the factory is
    // installed.
    printquir::SetHostFactory([host](const std::u16string& progId) {
        return DispatchLite(host, host->Create(progId));
    });
}

HostScope::~HostScope()
{
    // Clears the factory instead of restoring an earlier one, so an inner scope would leave an
    // outer one without its host.
    printquir::SetHostFactory(nullptr);
}

void RecordingEstimator::AddSubPhases(int32_t count, const float* weights)
{
    std::string text = "steps ";
    for (int32_t k = 0; k < count; ++k) {
        char number[32];
        // %g drops trailing zeros, so the weights 3.0, 2.0, 2.0 are logged as "steps 3,2,2".
        std::snprintf(number, sizeof number, "%s%g", k ? "," : "", static_cast<double>(weights[k]));
        text += number;
    }
    calls.push_back(text);
}

std::string RecordingEstimator::Joined() const
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : " | ") + call;
    return text;
}

void WriteMessage(int32_t type, uint32_t tickMs)
{
    const std::u16string path = printquir::MessageIniPath();
    // The tick is written as a signed number: 3000000000 becomes -1294967296. The time goes in
    // before the type, so whoever sees the new type finds its time already there.
    WriteProfileText(path, u"PrintMessage", u"CurrentTime", U16(std::to_string(static_cast<int32_t>(tickMs))).c_str());
    WriteProfileText(path, u"PrintMessage", u"MessageType", U16(std::to_string(type)).c_str());
}

std::string ReadFileText(const std::string& path)
{
    // A file that can't be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path)
{
    // stat follows links, so a dangling link counts as absent, while a folder counts as present.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::u16string U16(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

std::string U8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("");
}

Sandbox::Sandbox()
{
    std::error_code ec;
    m_folder = platform::CreateTempFolder("", "printer-test", ec);
}

Sandbox::~Sandbox()
{
    std::error_code ec;
    const std::string folder = platform::PrivateTempFolder(ec);
    // The wildcards stand outside the quotes so that the shell expands them. These leftovers lie
    // in a temporary folder shared between sandboxes, so the end of one sandbox also clears them
    // for another that is still alive; files under the other's own Path() stay.
    std::system(("rm -rf '" + m_folder + "' '" + folder + "/PRINTERS' '" + folder + "/PrintJobs' '" + folder +
                 "/Message.ini' '" + folder + "/PageMap.ini'; rm -f '" + folder + "'/u47*.quir '" + folder +
                 "'/meld-*.doc")
                    .c_str());
    ::rmdir((folder + "/Channels").c_str());
}

std::string MakePdf(const Sandbox& sandbox, const std::string& name, int pages, const std::string& manual)
{
    const std::string pdf = sandbox.Path(name + ".pdf");
    int status = 0;
    const std::string output = dravo_test::Shell("qpdf --empty --pages /usr/share/doc/texlive-doc/latex/base/" + manual + ".pdf 1-" +
                                                     std::to_string(pages) + " -- '" + pdf + "'",
                                                 &status);
    // An empty path tells the caller that qpdf ended with a nonzero status, for instance when the
    // manual has fewer pages than asked for.
    return status == 0 ? pdf : std::string();
}

std::string MakeBook(const Sandbox& sandbox, const std::string& name, int pages, const std::string& manual)
{
    const std::string pdf = MakePdf(sandbox, name, pages, manual);
    if (pdf.empty())
        return {};
    std::error_code ec;
    const std::string settings = printjob::PrintJobSettingsPath(ec);
    printjob::PrintConfig config;
    const std::string book = sandbox.Path(name + ".quir");
    config.destFile = U16(book);
    config.tplName = u"QUIR";
    config.jobId = 19999;
    // This replaces the job settings on disk, so a test that needs settings of its own must write
    // them after its books are made.
    if (printjob::WritePrintConfig(settings, config) != 0)
        return {};
    int status = 0;
    dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side' --print '" + pdf + "'", &status);
    return status == 0 ? book : std::string();
}

std::string ReadBook(const std::string& book)
{
    int status = 0;
    return dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/print_book.py' --reader '" DRAVO_SOURCE_DIR
                             "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' '" +
                                 book + "'",
                             &status) +
           (status == 0 ? "" : "STATUS " + std::to_string(status) + "\n");
}

std::string PageText(const std::string& book, int page)
{
    const std::string text = ReadBook(book);
    // The trailing space keeps page 1 from matching the line of page 10. A page that isn't found
    // yields the same empty string as a page without text.
    const std::string key = "PLAIN " + std::to_string(page) + " ";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    const size_t end = text.find('\n', at);
    return text.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

int BookPages(const std::string& book)
{
    const std::string text = ReadBook(book);
    const size_t at = text.find("PAGES ");
    // For "PAGES 6" the offset 6 skips the word and its space, and atoi reads 6. The result is -1
    // if there is no such line or the text reports a STATUS.
    return at == std::string::npos || text.find("STATUS ") != std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
}

}  // namespace printer_test
