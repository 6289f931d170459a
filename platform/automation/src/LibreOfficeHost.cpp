// The LibreOffice host: the python3-uno helper (dravo-lo-host.py beside the
// program) serving the line protocol, with its headless office on a profile
// in a private folder. PrintOut is the helper's PDF export, printed here
// through the print layer: to the queue of the active printer, or as
// PostScript into the file the call names.
#include "platform/automation/LibreOfficeHost.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/OwnedTempFolders.h"
#include "platform/PrintServer.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/TempNames.h"
#include "platform/automation/HelperTransport.h"
#include "platform/automation/HostSteps.h"

namespace platform::automation {
namespace {

constexpr char kScreenKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\DocInfoProbe";
constexpr char kSystemPython[] = "/usr/bin/python3";
constexpr int kPostScriptMs = 120000;

[[noreturn]] void PrintFailed(const std::string& what)
{
    throw AutomationError(kDispException, "PrintOut", what);
}

// The argument at an index as text or a flag; empty or false when left out.
std::u16string TextArg(const std::vector<AutoArg>& args, size_t index)
{
    if (index >= args.size() || args[index].value.Type() != VariantType::String)
        return {};
    return args[index].value.AsString("PrintOut");
}

bool FlagArg(const std::vector<AutoArg>& args, size_t index)
{
    if (index >= args.size())
        return false;
    const AutoVariant& v = args[index].value;
    if (v.Type() == VariantType::Bool)
        return v.AsBool("PrintOut");
    if (v.Type() == VariantType::Int16 || v.Type() == VariantType::Int32)
        return v.AsInt32("PrintOut") != 0;
    return false;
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
    try {
        auto transport = std::make_unique<HelperTransport>(
            std::vector<std::string>{kSystemPython, LibreOfficeHelperPath(), "--folder", m_folder, "--dpi",
                                     std::to_string(dpi >= 24 && dpi <= 1200 ? dpi : 96)},
            exchangeTimeoutMs);
        m_helperPid = transport->Pid();
        m_protocol = std::make_unique<ProtocolHost>(std::move(transport));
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
    const ObjectHandle root = m_protocol->Create(progId);
    if (m_root.id == 0) {
        m_root = ObjectHandle{root.id};
        m_progId = progId;
    }
    return root;
}

void LibreOfficeHost::Release(ObjectHandle object)
{
    if (object.id == m_root.id)
        m_root = ObjectHandle{};
    m_protocol->Release(object);
}

AutoVariant LibreOfficeHost::Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                                    std::vector<AutoArg>& args)
{
    AutoVariant result = m_protocol->Invoke(object, kind, dispId, member, args);
    if (kind != InvokeKind::Call || member != "PrintOut")
        return result;
    // The helper exported the pages to a PDF in the private folder.
    if (result.Type() != VariantType::String)
        PrintFailed("the LibreOffice host exported nothing");
    const std::string pdf = platform::Utf16ToUtf8(result.AsString("PrintOut")).value_or(std::string());
    if (pdf.empty() || pdf.rfind(m_folder + "/", 0) != 0 || pdf.find("/..") != std::string::npos)
        PrintFailed("the LibreOffice host's export lies outside its folder");
    struct RemovePdf {
        const std::string& path;
        ~RemovePdf() { ::unlink(path.c_str()); }
    } removePdf{pdf};

    // Where the print goes, by the host's own arguments: Word's
    // OutputFileName (4) and PrintToFile (11), Excel's PrintToFile (6) and
    // PrToFileName (8), PowerPoint's PrintToFile (3, a file name).
    std::u16string file;
    if (m_progId == u"Word.Application")
        file = FlagArg(args, 10) ? TextArg(args, 3) : std::u16string();
    else if (m_progId == u"Excel.Application")
        file = FlagArg(args, 5) ? TextArg(args, 7) : std::u16string();
    else if (m_progId == u"PowerPoint.Application")
        file = TextArg(args, 2);
    std::error_code ec;
    if (!file.empty()) {
        const std::string out = platform::Utf16ToUtf8(file).value_or(std::string());
        if (out.empty() || out[0] != '/')
            PrintFailed("the print file needs an absolute path");
        // Ghostscript writes PostScript; its own file access is limited to
        // the two files (-dSAFER).
        const auto status = platform::RunProcess(
            {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ps2write", "-sOutputFile=" + out, pdf}, {},
            kPostScriptMs, ec);
        if (!status || *status != 0)
            PrintFailed("the PostScript file could not be written");
        return AutoVariant();
    }
    std::u16string printer;
    if (m_root.id != 0) {
        std::vector<AutoArg> none;
        const AutoVariant active = m_protocol->Invoke(m_root, InvokeKind::Get, 0, "ActivePrinter", none);
        if (active.Type() == VariantType::String)
            printer = active.AsString("ActivePrinter");
    }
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
