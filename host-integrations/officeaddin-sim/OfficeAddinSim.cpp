// officeaddin-sim: a host for the add-ins. Loads an add-in library by
// absolute path, registers it, connects it to a host holding a document and
// presses its buttons or ribbon callbacks, then disconnects, unregisters and
// reports on standard output.
//
//   officeaddin-sim --host word|excel|powerpoint|wps-writer|wps-spreadsheet|wps-presentation
//                   [--addin /abs/lib.so] [--doc FILE] [--model MODEL.json]
//                   [--printer NAME] [--press BUTTON]... [--ribbon-out FILE] [--keep-registration]
//
// The host is the automation layer's (the machine setting, LibreOffice by
// default) or, with --model, the scripted fake host of that model. --doc
// opens the document in it first (read-only). The add-in defaults to the
// one of the host beside this program. The command bars are an in-memory
// model with the bars "Standard" and "Formatting". --printer presses the
// convert button of that printer: the ribbon's (version 12 and later) or
// the menu item (before 12); --press a button by caption or tag, or a ribbon
// callback by name ("OnButtonQuiR", ...). Lines written:
//   REGISTER <result>  CONNECT <result>  RIBBON <bytes>  PRINTER <before>
//   PRESS <button> <result>  PRINTER <after>  MESSAGE <caption>: <text>
//   BARS (the model's description)  DISCONNECT <result>  UNREGISTER <result>
// Exit status: 0, 1 for an error of this program, 2 for bad arguments.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/addins/AddInHost.h"
#include "platform/automation/addins/CommandBars.h"

namespace {

namespace pa = platform::automation;
namespace addins = platform::automation::addins;

struct HostInfo {
    const char* name;
    const char16_t* progId;
    const char* addin;
    // The collection that opens documents and its Open (dispatch ids).
    int32_t collection;
    const char* collectionName;
    int32_t open;
    // The active printer to report (0: none), on the application.
    int32_t printer;
};

constexpr HostInfo kHosts[] = {
    {"word", u"Word.Application", "libZulOfficeAddin.so", 6, "Documents", 12, 66},
    {"excel", u"Excel.Application", "libZulOfficeAddin.so", 572, "Workbooks", 682, 0},
    {"powerpoint", u"PowerPoint.Application", "libZulOfficeAddin.so", 2001, "Presentations", 2004, 0},
    {"wps-writer", u"WPS.Application", "libQVWpsAddIn.so", 6, "Documents", 18, 42},
    {"wps-spreadsheet", u"ET.Application", "libQVETAddIn.so", 0, "", 0, 31},
    {"wps-presentation", u"WPP.Application", "libQVWppAddIn.so", 0, "", 0, 0},
};

std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("?");
}

std::u16string Utf16(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

class SimSite final : public addins::IAddInSite {
public:
    SimSite() : m_bars({u"Standard", u"Formatting"}) {}
    addins::ICommandBars* CommandBars() override { return &m_bars; }
    void MessageBox(const std::u16string& caption, const std::u16string& text) override
    {
        std::printf("MESSAGE %s: %s\n", Utf8(caption).c_str(), Utf8(text).c_str());
        std::fflush(stdout);
    }
    addins::CommandBarModel& Bars() { return m_bars; }

private:
    addins::CommandBarModel m_bars;
};

std::string ProgramFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string self(path, size_t(n));
    return self.substr(0, self.rfind('/') + 1);
}

void Usage()
{
    std::fprintf(stderr, "usage: officeaddin-sim --host word|excel|powerpoint|wps-writer|wps-spreadsheet|wps-presentation\n"
                         "       [--addin /abs/lib.so] [--doc FILE] [--model MODEL.json] [--printer NAME]\n"
                         "       [--press BUTTON]... [--ribbon-out FILE] [--keep-registration]\n");
}

// A ribbon callback by name; -1 when the name is none of them.
int PressRibbon(addins::IRibbonCallbacks* ribbon, const std::string& name)
{
    const addins::RibbonControl control{Utf16(name)};
    if (name == "OnButtonQuiR")
        return ribbon->OnButtonQuiR(control);
    if (name == "OnButtonZid")
        return ribbon->OnButtonZid(control);
    if (name == "OnButtonOption")
        return ribbon->OnButtonOption(control);
    if (name == "OnButtonSetParams")
        return ribbon->OnButtonSetParams(control);
    return -1;
}

std::u16string ActivePrinter(const pa::DispatchLite& app, int32_t dispId)
{
    try {
        return dispId ? app.Get(dispId, "ActivePrinter").AsString("ActivePrinter") : std::u16string();
    } catch (const pa::AutomationError&) {
        return u"?";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string hostName, addinPath, doc, model, printer, ribbonOut;
    std::vector<std::string> presses;
    bool keepRegistration = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        auto value = [&](std::string& out) {
            if (k + 1 >= argc)
                return false;
            out = argv[++k];
            return true;
        };
        std::string press;
        bool ok = true;
        if (arg == "--host")
            ok = value(hostName);
        else if (arg == "--addin")
            ok = value(addinPath);
        else if (arg == "--doc")
            ok = value(doc);
        else if (arg == "--model")
            ok = value(model);
        else if (arg == "--printer")
            ok = value(printer);
        else if (arg == "--ribbon-out")
            ok = value(ribbonOut);
        else if (arg == "--press" && (ok = value(press)))
            presses.push_back(press);
        else if (arg == "--keep-registration")
            keepRegistration = true;
        else
            ok = false;
        if (!ok) {
            Usage();
            return 2;
        }
    }
    const HostInfo* host = nullptr;
    for (const HostInfo& candidate : kHosts)
        if (hostName == candidate.name)
            host = &candidate;
    if (host == nullptr) {
        Usage();
        return 2;
    }
    if (addinPath.empty())
        addinPath = ProgramFolder() + host->addin;
    if (addinPath.empty() || addinPath.front() != '/') {
        std::fprintf(stderr, "officeaddin-sim: the add-in is loaded by absolute path\n");
        return 2;
    }
    void* library = ::dlopen(addinPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "officeaddin-sim: %s\n", ::dlerror());
        return 1;
    }
    auto create = reinterpret_cast<addins::CreateAddInObjectFunction>(::dlsym(library, "CreateAddInObject"));
    auto release = reinterpret_cast<addins::ReleaseAddInObjectFunction>(::dlsym(library, "ReleaseAddInObject"));
    auto registerServer = reinterpret_cast<addins::RegisterServerFunction>(::dlsym(library, "DllRegisterServer"));
    auto unregisterServer = reinterpret_cast<addins::RegisterServerFunction>(::dlsym(library, "DllUnregisterServer"));
    if (!create || !release || !registerServer || !unregisterServer) {
        std::fprintf(stderr, "officeaddin-sim: %s is not an add-in library\n", addinPath.c_str());
        ::dlclose(library);
        return 1;
    }
    int status = 0;
    std::printf("REGISTER %d\n", registerServer());
    {
        SimSite site;
        pa::DispatchLite app;
        try {
            std::shared_ptr<pa::IAutomationHost> provider;
            if (!model.empty()) {
                provider = pa::OpenAutomationHost("fake:" + model);
                app = pa::DispatchLite(provider, provider->Create(host->progId));
            } else {
                app = pa::CreateAutomationObject(host->progId);
            }
            if (!doc.empty() && host->collection) {
                char resolved[4096];
                const std::string full = ::realpath(doc.c_str(), resolved) ? std::string(resolved) : doc;
                app.GetObject(host->collection, host->collectionName)
                    .CallObject(host->open, "Open", {pa::AutoVariant(Utf16(full)), pa::AutoVariant(false), pa::AutoVariant(true)});
            }
        } catch (const pa::AutomationError& error) {
            std::fprintf(stderr, "officeaddin-sim: the host: %s\n", error.what());
            status = 1;
        }
        addins::IAddInObject* addin = status == 0 ? create() : nullptr;
        if (addin) {
            std::printf("CONNECT %d\n", addin->OnConnection(app, 0, &site, nullptr));
            std::u16string ui;
            addins::IRibbonExtensibility* ribbon = addin->Ribbon();
            if (ribbon && ribbon->GetCustomUI(u"", &ui) == 0 && !ui.empty()) {
                std::printf("RIBBON %zu\n", Utf8(ui).size());
                if (!ribbonOut.empty())
                    std::ofstream(ribbonOut, std::ios::binary) << Utf8(ui);
            }
            std::printf("PRINTER %s\n", Utf8(ActivePrinter(app, host->printer)).c_str());
            std::fflush(stdout);
            if (!printer.empty()) {
                // The convert button of that printer: the ribbon's when there
                // is one, else the menu's (Office) or the toolbar's (WPS).
                const bool zid = printer == "Korrind ZID Converter";
                if (!ui.empty())
                    presses.push_back(zid ? "OnButtonZid" : "OnButtonQuiR");
                else if (host->addin == std::string("libZulOfficeAddin.so"))
                    presses.push_back("MenuItemQUIR");
                else
                    presses.push_back("");
            }
            for (const std::string& press : presses) {
                int result = -1;
                if (press.rfind("On", 0) == 0 && addin->Callbacks())
                    result = PressRibbon(addin->Callbacks(), press);
                else if (!press.empty())
                    result = site.Bars().Click(Utf16(press)) ? 0 : -1;
                else
                    result = site.Bars().Click(u"转换为QUIR") || site.Bars().Click(u"Converted to QUIR") ? 0 : -1;
                std::printf("PRESS %s %d\n", press.c_str(), result);
                std::fflush(stdout);
            }
            std::printf("PRINTER %s\n", Utf8(ActivePrinter(app, host->printer)).c_str());
            std::printf("BARS\n%s", site.Bars().Describe().c_str());
            addin->OnBeginShutdown(nullptr);
            std::printf("DISCONNECT %d\n", addin->OnDisconnection(0, nullptr));
            release(addin);
        }
    }
    if (!keepRegistration)
        std::printf("UNREGISTER %d\n", unregisterServer());
    std::fflush(stdout);
    ::dlclose(library);
    return status;
}
