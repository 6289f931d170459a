// The LibreOffice host: the python3-uno helper (dravo-lo-host.py beside the
// program) serving the line protocol, with its headless office on a profile
// in a private folder (a copy of the one prepared in the user's cache). PrintOut is the helper's PDF export, printed here
// through the print layer to the queue of the active printer (a print to a
// file the helper turns into PostScript itself).
#include "platform/automation/LibreOfficeHost.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/OwnedTempFolders.h"
#include "platform/PrintServer.h"
#include "platform/Registry.h"
#include "platform/TempNames.h"
#include "platform/automation/HelperTransport.h"
#include "platform/automation/HostSteps.h"

namespace platform::automation {
namespace {

constexpr char kScreenKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\DocInfoProbe";
constexpr char kSystemPython[] = "/usr/bin/python3";

[[noreturn]] void PrintFailed(const std::string& what)
{
    throw AutomationError(kDispException, "PrintOut", what);
}

}  // namespace

std::string LibreOfficeHelperPath()
{
    return platform::InstallFolder() + "/dravo-lo-host.py";
}

LibreOfficeHost::LibreOfficeHost(int exchangeTimeoutMs)
{
    std::error_code ec;
    const std::string temp = platform::PrivateTempFolder(ec);
    if (temp.empty())
        throw AutomationError(kHostFailed, "CreateObject", "no private temporary folder: " + ec.message());
    m_folder = platform::CreateOwnedTempFolder(temp, "office", ec);
    if (m_folder.empty())
        throw AutomationError(kHostFailed, "CreateObject", "no folder for the office: " + ec.message());
    const uint32_t dpi = platform::RegistryReadDword(kScreenKey, "ScreenDpi").value_or(96);
    // Without the site's module folders (-S): the helper adds them once it
    // has launched the office, so that their look-up runs beside its start.
    std::vector<std::string> helper{kSystemPython, "-S", LibreOfficeHelperPath(), "--folder", m_folder, "--dpi",
                                    std::to_string(dpi >= 24 && dpi <= 1200 ? dpi : 96)};
    // The office's profile is a copy of one prepared in the user's cache.
    if (const std::string cache = platform::UserCacheFolder(); !cache.empty())
        helper.insert(helper.end(), {"--profile-cache", cache});
    try {
        auto transport = std::make_unique<HelperTransport>(std::move(helper), exchangeTimeoutMs);
        m_helperPid = transport->Pid();
        m_protocol = std::make_unique<ProtocolHost>(std::move(transport));
        // The helper offers cheap values with its objects and names its
        // inert puts; releases travel with the next request.
        m_protocol->SetBatching(true);
    } catch (...) {
        RemoveFolder();
        throw;
    }
}

LibreOfficeHost::~LibreOfficeHost()
{
    // The helper and its office end with the transport (their process
    // group), then their folder goes.
    m_protocol.reset();
    RemoveFolder();
}

void LibreOfficeHost::RemoveFolder()
{
    if (m_folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
    platform::ReleaseOwnedTempFolder(m_folder);
    m_folder.clear();
}

ObjectHandle LibreOfficeHost::Create(const std::u16string& progId)
{
    return m_protocol->Create(progId);
}

void LibreOfficeHost::Release(ObjectHandle object)
{
    m_protocol->Release(object);
}

AutoVariant LibreOfficeHost::Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                                    std::vector<AutoArg>& args)
{
    AutoVariant result = m_protocol->Invoke(object, kind, dispId, member, args);
    // A print to a file is done (the helper wrote PostScript); any other
    // print is a PDF in the private folder, for the active printer's queue.
    if (kind != InvokeKind::Call || member != "PrintOut" || result.IsEmpty())
        return result;
    if (result.Type() != VariantType::String)
        PrintFailed("the LibreOffice host exported nothing");
    const std::string pdf = platform::Utf16ToUtf8(result.AsString("PrintOut")).value_or(std::string());
    if (pdf.empty() || pdf.rfind(m_folder + "/", 0) != 0 || pdf.find("/..") != std::string::npos)
        PrintFailed("the LibreOffice host's export lies outside its folder");
    struct RemovePdf {
        const std::string& path;
        ~RemovePdf() { ::unlink(path.c_str()); }
    } removePdf{pdf};

    std::error_code ec;
    // The printed object answers for its application's active printer.
    std::vector<AutoArg> none;
    const AutoVariant active = m_protocol->Invoke(object, InvokeKind::Get, 0, "ActivePrinter", none);
    const std::u16string printer = active.Type() == VariantType::String ? active.AsString("ActivePrinter") : u"";
    std::string queue;
    if (!printer.empty()) {
        queue = QueueForPrinter(printer, ec);
        if (queue.empty())
            PrintFailed("no print queue for the active printer");
    }
    std::string message;
    if (platform::SubmitPrintJob(queue, pdf, std::filesystem::path(pdf).filename().string(), ec, &message) == 0)
        PrintFailed("the print was not accepted: " + (message.empty() ? ec.message() : message));
    return AutoVariant();
}

}  // namespace platform::automation
