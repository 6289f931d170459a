#include "TovikApp.h"

#include <dlfcn.h>

#include <clocale>

#include <wx/image.h>
#include <wx/intl.h>
#include <wx/socket.h>

#include "BatchPage.h"
#include "ChannelBridge.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "PathRules.h"
#include "TempFolderCleanup.h"
#include "TovikLogoFrame.h"
#include "TovikMainFrame.h"
#include "UiImages.h"
#include "WindowMessages.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "settings_env/TemplateMap.h"

wxIMPLEMENT_APP_NO_MAIN(CTovikApp);

namespace {

std::function<std::unique_ptr<IPageFactory>()>& PageFactoryMaker()
{
    static std::function<std::unique_ptr<IPageFactory>()> maker = [] {
        return MakeBatchPageFactory(MakePlaceholderPageFactory());
    };
    return maker;
}

using GetPageCountFn = int (*)(const char16_t*);

// The leading fields of Xlib's XErrorEvent.
struct XErrorHead {
    int type;
    void* display;
    unsigned long resourceId;
    unsigned long serial;
    unsigned char errorCode;
    unsigned char requestCode;
    unsigned char minorCode;
};
using XErrorHandlerFn = int (*)(void* display, XErrorHead* event);
using XSetErrorHandlerFn = XErrorHandlerFn (*)(XErrorHandlerFn handler);
XErrorHandlerFn g_toolkitXErrors = nullptr;

// A window that another client destroyed (a window manager's or a tool's
// close) still has the toolkit's requests about it in flight: their BadWindow
// and BadDrawable answers are no fault of the program, which the toolkit's
// own handler would end. Every other error goes to the toolkit's handler.
// The same holds for the picture the render extension made of such a window
// (its BadPicture, the extension's second error). An error handler must not
// talk to the server (a request from inside it waits for ever on the
// display's own lock), so the extension's codes are asked for before the
// handler is set.
struct RenderCodes {
    int opcode = 0;      // 0: the server has no render extension
    int firstError = 0;
};
RenderCodes g_render;

RenderCodes QueryRenderCodes()
{
    using DefaultDisplayFn = void* (*)();
    using QueryExtensionFn = int (*)(void* display, const char* name, int* opcode, int* firstEvent, int* firstError);
    auto display = reinterpret_cast<DefaultDisplayFn>(::dlsym(RTLD_DEFAULT, "gdk_x11_get_default_xdisplay"));
    auto query = reinterpret_cast<QueryExtensionFn>(::dlsym(RTLD_DEFAULT, "XQueryExtension"));
    RenderCodes codes;
    void* x = display != nullptr ? display() : nullptr;
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (x != nullptr && query != nullptr && query(x, "RENDER", &opcode, &firstEvent, &firstError) != 0 && opcode > 0)
        codes = {opcode, firstError};
    return codes;
}

bool IsBadPictureOfRender(const XErrorHead* event)
{
    constexpr int kBadPicture = 1;
    return g_render.opcode > 0 && event->requestCode == g_render.opcode &&
           event->errorCode == g_render.firstError + kBadPicture;
}

// Once such a window went, a pixmap or graphics context the toolkit meant to
// make on it was never made (its creation met BadDrawable), and freeing or
// using it later answers BadPixmap or BadGC.
bool g_foreignDestroySeen = false;

int OnXError(void* display, XErrorHead* event)
{
    constexpr unsigned char kBadWindow = 3, kBadPixmap = 4, kBadDrawable = 9, kBadGC = 13;
    if (event != nullptr && (event->errorCode == kBadWindow || event->errorCode == kBadDrawable)) {
        g_foreignDestroySeen = true;
        return 0;
    }
    if (event != nullptr && IsBadPictureOfRender(event))
        return 0;
    if (event != nullptr && g_foreignDestroySeen && (event->errorCode == kBadPixmap || event->errorCode == kBadGC))
        return 0;
    return g_toolkitXErrors != nullptr ? g_toolkitXErrors(display, event) : 0;
}

// After the toolkit opened its display; X is loaded with the toolkit, so its
// call is found there.
void IgnoreErrorsOfForeignDestroyedWindows()
{
    static auto setHandler = reinterpret_cast<XSetErrorHandlerFn>(::dlsym(RTLD_DEFAULT, "XSetErrorHandler"));
    if (setHandler != nullptr && g_toolkitXErrors == nullptr) {
        g_render = QueryRenderCodes();
        g_toolkitXErrors = setHandler(OnXError);
    }
}

}  // namespace

void CTovikApp::SetPageFactoryMaker(std::function<std::unique_ptr<IPageFactory>()> maker)
{
    PageFactoryMaker() = std::move(maker);
}

CTovikApp::CTovikApp() = default;
CTovikApp::~CTovikApp() = default;

bool CTovikApp::OnInit()
{
    m_lock = std::make_unique<InstanceLock>();
    if (m_lock->AlreadyRunning()) {
        AskFirstInstanceToShow();
        return false;
    }
    // The toolkit set the locale from the environment: numbers stay "C".
    std::setlocale(LC_NUMERIC, "C");
    IgnoreErrorsOfForeignDestroyedWindows();
    wxInitAllImageHandlers();
    std::u16string data = GetRoamingDataFolder();
    CreateFolderPath(data + u"ParamTPL/");
    CreateFolderPath(data + u"Sysdata/");
    LoadFileHistory(m_fileHistory);
    m_log = std::make_unique<JobLog>();
    std::vector<std::u16string> leftOut;
    RebuildTemplateMap(&leftOut);
    m_successes = m_failures = 0;
    wxSocketBase::Initialize();

    int language = CachedUILanguage();
    SetLanguage(language);
    // Only the encoding conversion: the toolkit's catalog is not loaded, and a
    // missing system locale (zh_CN not generated) shows no box.
    {
        wxLogNull quiet;
        m_locale = std::make_unique<wxLocale>();
        m_locale->Init(language == 1 ? wxLANGUAGE_ENGLISH : wxLANGUAGE_CHINESE_SIMPLIFIED, wxLOCALE_DONT_LOAD_DEFAULT);
        m_locale->AddCatalog("i18n");
    }
    std::setlocale(LC_NUMERIC, "C");

    m_channel = ChannelBridge::Open(
        this, [this](uint64_t wParam, const std::vector<uint8_t>& bytes) { return OnChannelMessage(wParam, bytes); },
        [this](const JobInfoRecord& record) {
            if (m_mainFrame != nullptr)
                m_mainFrame->OnJobRecord(record);
        });

    wxBitmap splash = LoadUIBitmap("log_dravo_home.png");
    wxSize size = splash.IsOk() ? splash.GetSize() : wxSize(480, 300);
    auto* logo = new CTovikLogoFrame(nullptr, size.x, size.y, CTovikLogoFrame::kSplash, this);
    logo->Centre(wxBOTH);
    SetTopWindow(logo);
    logo->Show();

    m_start = std::chrono::system_clock::now();
    m_log->OpenAppLog(data, m_start);
    m_log->LogStartUp(m_start);
    for (const std::u16string& path : leftOut)
        m_log->WriteLogLine(u"Template left out of the template map (not representable): " + path, 0);
    std::string core = platform::InstallFolder() + "/libQUIRCore.so";
    // Kept mapped after its close: the core's libraries keep blocks made by
    // their static initialisers, which must stay reachable until the end.
    m_quirCore = ::dlopen(core.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_quirCore != nullptr) {
        if (auto count = reinterpret_cast<GetPageCountFn>(::dlsym(m_quirCore, "GetPageCount")))
            m_log->SetPageCounter(count);
    }
    CollectFontFaceNames(m_fontNames);
    return true;
}

void CTovikApp::CreateMainFrame()
{
    m_mainFrame = new CTovikMainFrame(PageFactoryMaker()());
    // Another client may destroy the window at any time (a window manager's
    // or a tool's close): nothing here uses the frame after that.
    m_mainFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_mainFrame)
            m_mainFrame = nullptr;
        event.Skip();
    });
    m_mainFrame->SetId(kIdMainFrame);
    m_mainFrame->SetJobLog(m_log.get());
    SetTopWindow(m_mainFrame);
    m_mainFrame->Show();
    m_mainFrame->FixSize();
    m_jobIds.Reset();
    m_mainFrame->ProcessCommandLine(nullptr);
}

void CTovikApp::AskResumeJobHistory()
{
    // A window closed before the splash went asks nothing.
    if (m_mainFrame != nullptr)
        ResumeJobHistoryAtStart(m_mainFrame);
}

void CTovikApp::ShowMainWindowNormally()
{
    if (m_mainFrame == nullptr)
        return;
    m_mainFrame->Iconize(false);
    m_mainFrame->Show();
    m_mainFrame->Raise();
}

int64_t CTovikApp::OnChannelMessage(uint64_t wParam, const std::vector<uint8_t>& data)
{
    if (wParam == kShowWindowWParam && data.empty()) {
        ShowMainWindowNormally();
        return 0;
    }
    if (m_mainFrame == nullptr)
        return 0;
    return m_mainFrame->HandleChannelMessage(wParam, data);
}

int CTovikApp::OnExit()
{
    m_channel.reset();
    if (m_log)
        m_log->LogShutdown(m_start, m_successes, m_failures);
    // Saved while the log can still name what the ANSI code page cannot hold.
    SaveFileHistory(&m_fileHistory, [this](const std::u16string& value) {
        if (m_log)
            m_log->WriteLogLine(u"File history entry left out (not representable): " + value, 0);
    });
    m_log.reset();
    m_fontNames.clear();
    m_locale.reset();
    std::error_code ec;
    ClearTempFolder(platform::PrivateTempFolder(ec));
    m_lock.reset();
    if (m_quirCore != nullptr)
        ::dlclose(m_quirCore);
    return 0;
}

int RunVemDravo(int argc, char** argv)
{
    {
        InstanceLock probe;
        if (probe.AlreadyRunning()) {
            AskFirstInstanceToShow();
            return 0;
        }
    }
    CTovikMainFrame::SetProcessCommandLine(JoinCommandArguments(argc, argv));
    return wxEntry(argc, argv);
}
