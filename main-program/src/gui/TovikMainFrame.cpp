/*
 * Builds the program's main window and carries each job from its start to its end. Tabs, menus,
 * command lines and job files all lead to one of five pages. StartJob turns a queued record into a
 * runner process; the records and estimate calls that come back go to the result page and to one
 * estimator per job. A job's end has two sources, its final record and the exit of its process,
 * and m_jobEnds reconciles them. The dispatcher thread uses the queue and the process list, so it
 * starts last in the constructor and is stopped first in the destructor.
 */
#include "TovikMainFrame.h"

#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include "BatchPage.h"
#include "CallRelay.h"
#include "JobExecuteThread.h"
#include "JobLog.h"
#include "JobStart.h"
#include "TaskDispatcher.h"
#include "TovikProcess.h"
#include "MainFolders.h"
#include "OutsidePrograms.h"
#include "ProgramEvents.h"
#include "TovikControls.h"
#include "TovikLogoFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "ZulEstimate.h"
#include "WindowMessages.h"
#include "jobdeck/JobDeck.h"
#include "jobrunner/ProgressPort.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "settings_env/FileIO.h"

namespace {

// Stands in when ProcessCommandLine is called with a null pointer; text from another source is
// passed by pointer and leaves this one as it is.
std::u16string g_processCommandLine;

struct TabSpec {
    int id;
    const char* stem;
};
// The order must follow PageIndex: ShowPage and OnTabDown cast between a position in this array
// and a PageIndex, so a row moved here would open the wrong page.
constexpr TabSpec kTabs[5] = {{kIdTabConvert, "Convert"},
                              {kIdTabBatch, "Batch_Conversion"},
                              {kIdTabMerge, "Combine"},
                              {kIdTabSplit, "Split"},
                              {kIdTabResult, "Result"}};
constexpr const char* kTopStems[3] = {"Task", "Settings", "Help"};
constexpr int kTopIds[3] = {kIdTopTask, kIdTopSettings, kIdTopHelp};

wxString Text(int n) { return ToWx(LoadUIText(n)); }

// Milliseconds of the steady clock, which does not jump when the system time is changed. The value
// only makes sense as a difference from another such tick, not as a time of day.
int64_t TickCount()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string NarrowPath(const std::u16string& path) { return AnsiPath(path); }

// The frame whose task list the estimators report to (there is one main frame).
IResultPage* g_estimateDisplay = nullptr;

// The estimators are given a bare function pointer, so the page to report to is found through
// g_estimateDisplay. Once the page is gone that pointer is null and late reports are dropped.
void EstimateDisplayCallback(EstimateDisplayRecord* record)
{
    if (g_estimateDisplay != nullptr && record != nullptr)
        g_estimateDisplay->ShowEstimate(*record);
}

}  // namespace

wxBEGIN_EVENT_TABLE(CTovikMainFrame, wxFrame)
    EVT_PAINT(CTovikMainFrame::OnPaint)
    EVT_MENU(kIdMenuOpenTask, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuSaveTask, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuLastTask, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuTemplates, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuBatchSettings, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuSecurity, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuFontReset, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuRegisterOffice, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuHelp, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuAbout, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuUpdate, CTovikMainFrame::OnMenu)
    EVT_MENU(kIdMenuContact, CTovikMainFrame::OnMenu)
    EVT_BUTTON(kIdTopTask, CTovikMainFrame::OnTopButton)
    EVT_BUTTON(kIdTopSettings, CTovikMainFrame::OnTopButton)
    EVT_BUTTON(kIdTopHelp, CTovikMainFrame::OnTopButton)
    EVT_BUTTON(kIdMenuAbout, CTovikMainFrame::OnMenu)
    EVT_CLOSE(CTovikMainFrame::OnClose)
    EVT_COMMAND(wxID_ANY, DRAVO_EVT_START_JOB, CTovikMainFrame::OnStartJob)
wxEND_EVENT_TABLE()

void CTovikMainFrame::SetProcessCommandLine(std::u16string text) { g_processCommandLine = std::move(text); }

// The order counts: pages exist before ShowPage touches them, the result page before
// g_estimateDisplay points to it, and the queue is prepared before the dispatcher thread that
// works on it starts.
CTovikMainFrame::CTovikMainFrame(std::unique_ptr<IPageFactory> pages)
    : wxFrame(nullptr, wxID_ANY, "Vemra Dravo", wxPoint(0, 0), wxSize(803, 531), wxDEFAULT_FRAME_STYLE, "frame"),
      m_factory(std::move(pages))
{
    SetWindowStyleFlag(GetWindowStyleFlag() & ~(wxMAXIMIZE_BOX | wxRESIZE_BORDER));
    SetClientSize(803, 531);
    SetSizeHints(GetSize(), GetSize());
    wxBitmap icon = LoadUIBitmap("Vemra_Dravo_LOGO_16.png");
    if (icon.IsOk()) {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(icon);
        SetIcon(frameIcon);
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_background = LoadUIBitmap("Vemra_Dravo_background.png");
    LoadTemplateList(m_templates);
    m_dialogs = m_factory->MakeDialogs();

    for (int i = 0; i < 5; ++i) {
        wxString stem = kTabs[i].stem;
        // Tabs are 72 high at a pitch of 74, which leaves 2 pixels between them: the first is at y
        // 84, the fourth (i = 3) at 84 + 74 * 3 = 306.
        m_tabs[i] = new CTovikStaticBitmap(this, kTabs[i].id, LoadUIBitmap(stem + ".png"), wxPoint(24, 84 + 74 * i),
                                           wxSize(102, 72), wxBORDER_NONE);
        m_tabs[i]->SetClickBitmap(LoadUIBitmap(stem + "_click.png"));
        m_tabs[i]->SetFocusBitmap(LoadUIBitmap(stem + "_focus.png"));
        m_tabs[i]->SetHoverWhilePressed(false);
        m_tabs[i]->Bind(wxEVT_LEFT_DOWN, &CTovikMainFrame::OnTabDown, this);
    }
    const wxPoint pagePos(144, 95);
    const wxSize pageSize(610, 354);
    m_pages[0] = m_factory->MakePage(PageIndex::Convert, this, kIdPageConvertBatch, pagePos, pageSize);
    m_pages[1] = m_factory->MakePage(PageIndex::Batch, this, kIdPageConvertBatch, pagePos, pageSize);
    m_pages[2] = m_factory->MakePage(PageIndex::Merge, this, kIdPageMergeSplit, pagePos, pageSize);
    m_pages[3] = m_factory->MakePage(PageIndex::Split, this, kIdPageMergeSplit, pagePos, pageSize);
    m_result = m_factory->MakeResultPage(this, kIdPageResult, wxPoint(144, 85), wxSize(610, 364));
    const int topX[3] = {525, 601, HelpButtonX(CachedUILanguage())};
    for (int i = 0; i < 3; ++i) {
        wxString stem = kTopStems[i];
        wxBitmap normal = LoadUIBitmap(stem + ".png");
        m_top[i] = new CTovikStaticBitmap(this, kTopIds[i], normal, wxPoint(topX[i], 30),
                                          normal.IsOk() ? normal.GetSize() : wxSize(64, 26), wxBORDER_NONE);
        m_top[i]->SetClickBitmap(LoadUIBitmap(stem + "_click.png"));
        m_top[i]->SetFocusBitmap(LoadUIBitmap(stem + "_focus.png"));
        m_top[i]->Bind(wxEVT_LEFT_UP, &CTovikMainFrame::OnTopButtonUp, this);
    }
    ShowPage(PageIndex::Convert);
    LoadCallRelay();
    WatchForeignDestroy();

    g_estimateDisplay = m_result.get();
    m_progressPort = ProgressPort();
    m_endTimer.SetOwner(this);
    // The binding is limited to this timer's id, so that ticks of other timers reaching the frame
    // do not run OnPendingEnds.
    Bind(wxEVT_TIMER, &CTovikMainFrame::OnPendingEnds, this, m_endTimer.GetId());
    m_progress = std::make_unique<ProgressServer>(*this, m_progressPort);
    m_dispatcher = std::make_unique<CTaskDispatcher>(m_processes);
    m_dispatcher->PrepareQueue();
    m_dispatcherThread = new CJobExecuteThread(this, *m_dispatcher, m_processes);
    // Without a running thread the pointer goes back to null, and RequestBatchStep, OnClose and
    // the destructor test it before use.
    if (!m_dispatcherThread->Start()) {
        delete m_dispatcherThread;
        m_dispatcherThread = nullptr;
    }
}

// Takes things down in the order of their use: first the thread that works on the queue and the
// process list, then the progress server that holds a reference to this frame, and only then the
// estimators and the page pointer they report through.
CTovikMainFrame::~CTovikMainFrame()
{
    if (m_dispatcherThread != nullptr) {
        m_dispatcherThread->StopAndWait();
        delete m_dispatcherThread;
        m_dispatcherThread = nullptr;
    }
    m_endTimer.Stop();
    m_progress.reset();
    m_processes.Clear();
    for (auto& entry : m_estimators)
        ReleaseEstimateEngine(entry.second);
    m_estimators.clear();
    if (g_estimateDisplay == m_result.get())
        g_estimateDisplay = nullptr;
    // Menus shown with PopupMenu stay the caller's property, so they are deleted here. Entries
    // never opened are null, which delete accepts.
    for (wxMenu* menu : m_menus)
        delete menu;
    // The relay's code lives in the library, so the relay is released before dlclose unmaps it.
    // The release function is looked up by name and skipped if the library does not export it.
    if (m_callRelay != nullptr && m_callRelayLibrary != nullptr) {
        if (auto release = reinterpret_cast<CallRelayRelease>(::dlsym(m_callRelayLibrary, "Release_ConvertZID")))
            release(static_cast<ICallRelay*>(m_callRelay));
    }
    if (m_callRelayLibrary != nullptr)
        ::dlclose(m_callRelayLibrary);
}

void CTovikMainFrame::FixSize()
{
    SetClientSize(803, 531);
    SetSizeHints(GetSize(), GetSize());
    // The toolkit leaves a frame without a resizing border to GTK, which gives
    // the window manager no size limits: they are set on the window itself.
    // GTK 3 is loaded with the toolkit; its call is found there.
    struct GeometryLimits {  // GdkGeometry
        int minWidth, minHeight, maxWidth, maxHeight, baseWidth, baseHeight, widthInc, heightInc;
        double minAspect, maxAspect;
        int gravity;
    };
    using SetHints = void (*)(void* window, void* widget, const GeometryLimits* geometry, int mask);
    // Tells GTK which fields of the structure count. The others stay zero and are ignored.
    constexpr int kMinAndMaxSize = (1 << 1) | (1 << 2);  // GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE
    static auto setHints = reinterpret_cast<SetHints>(::dlsym(RTLD_DEFAULT, "gtk_window_set_geometry_hints"));
    if (setHints == nullptr || GetHandle() == nullptr)
        return;
    GeometryLimits limits {};
    // Equal minimum and maximum leave the window manager just one size to choose, 803 by 531.
    limits.minWidth = limits.maxWidth = 803;
    limits.minHeight = limits.maxHeight = 531;
    setHints(GetHandle(), nullptr, &limits, kMinAndMaxSize);
}

namespace {

// Another client destroyed the frame's window (a window manager's or a
// tool's close): the frame closes at once, as on the window manager's close
// request. The event counts as handled: left to itself, GTK would free the
// frame's whole widget tree, which the toolkit's windows (and the job updates
// still on their way to them) go on using until the frame is deleted.
int OnForeignDestroy(void* widget, void* event, void* frame)
{
    auto* self = static_cast<CTovikMainFrame*>(frame);
    // A frame already on its way out is left alone. Otherwise the loss of the window is noted
    // before Close, because OnClose takes another path when m_windowGone is set.
    if (!self->IsBeingDeleted()) {
        self->NoteWindowGone();
        self->Close(true);
    }
    return 1;
}

}  // namespace

// Needs the native window, so it can only work once the frame has been created. The frame is
// handed over as the signal's user data and comes back as the last argument of OnForeignDestroy.
// If the symbol or the handle is missing, nothing is connected and the frame works on without the
// watch.
void CTovikMainFrame::WatchForeignDestroy()
{
    using Connect = unsigned long (*)(void* instance, const char* signal, void* handler, void* data, void* notify,
                                      int flags);
    static auto connect = reinterpret_cast<Connect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    if (connect != nullptr && GetHandle() != nullptr)
        connect(GetHandle(), "destroy-event", reinterpret_cast<void*>(&OnForeignDestroy), this, nullptr, 0);
}

// The library is optional: if it or its create function is missing, m_callRelay stays null and
// CallRelayFontReset does nothing. The library handle is kept for the destructor even when no
// relay was created.
void CTovikMainFrame::LoadCallRelay()
{
    std::string path = platform::InstallFolder() + "/libCallRelay.so";
    m_callRelayLibrary = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_callRelayLibrary == nullptr)
        return;
    if (auto create = reinterpret_cast<CallRelayCreate>(::dlsym(m_callRelayLibrary, "CallRelay_CreateConvertZID_Ex")))
        m_callRelay = create(0, 0, 0, 0);
}

// The result page is held apart from m_pages, which is filled only for positions 0 to 3, so Result
// must be caught before the cast. The answer can be null, for one after OnClose has dropped the
// result page, and callers test for it.
IMainPage* CTovikMainFrame::Page(PageIndex index)
{
    if (index == PageIndex::Result)
        return m_result.get();
    return m_pages[static_cast<int>(index)].get();
}

// Goes through all five tabs and pages each time, so exactly one tab looks pressed and one page is
// visible whatever was shown before. m_current is what saving and the Save item later go by.
void CTovikMainFrame::ShowPage(PageIndex index)
{
    for (int i = 0; i < 5; ++i) {
        if (i == static_cast<int>(index))
            m_tabs[i]->ShowClickBitmap();
        else
            m_tabs[i]->ShowNormalBitmap();
        if (IMainPage* page = Page(static_cast<PageIndex>(i)); page != nullptr && page->Window() != nullptr)
            page->Window()->Show(i == static_cast<int>(index));
    }
    m_current = index;
}

void CTovikMainFrame::OnTabDown(wxMouseEvent& event)
{
    for (int i = 0; i < 5; ++i)
        if (event.GetId() == kTabs[i].id)
            ShowPage(static_cast<PageIndex>(i));
    // Lets the bitmap control handle the same mouse press for itself.
    event.Skip();
}

void CTovikMainFrame::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (m_background.IsOk())
        dc.DrawBitmap(m_background, 0, 0, true);
}

void CTovikMainFrame::FrameScreenToClient(int& x, int& y) const { ScreenToClient(&x, &y); }

// Builds a menu when it is first opened and keeps it, so its texts are those of the language in
// use at that moment. Building menu 0 also sets m_saveItem, which points into that menu and is
// good for as long as it lives.
wxMenu* CTovikMainFrame::TopMenu(int i)
{
    if (m_menus[i] != nullptr)
        return m_menus[i];
    wxMenu* menu = new wxMenu;
    if (i == 0) {
        menu->Append(kIdMenuOpenTask, Text(510), "Show open tast file dialog");
        m_saveItem = menu->Append(kIdMenuSaveTask, Text(511), "Show save tast file dialog");
        menu->AppendSeparator();
        menu->Append(kIdMenuLastTask, Text(512), "Open last tast");
    } else if (i == 1) {
        menu->Append(kIdMenuTemplates, Text(513), "Show tpl management dialog");
        menu->AppendSeparator();
        if (CachedUILanguage() != 1) {
            menu->Append(kIdMenuFontReset, Text(591), "Show font reset dialog");
            menu->AppendSeparator();
        }
        menu->Append(kIdMenuSecurity, Text(514), "Show security setting dialog");
        menu->AppendSeparator();
        menu->Append(kIdMenuBatchSettings, Text(516), "Show batch setting dialog");
        menu->AppendSeparator();
        menu->Append(kIdMenuRegisterOffice, Text(520), "Register office admin");
    } else {
        menu->Append(kIdMenuHelp, Text(521), "Show help dialog");
        menu->Append(kIdMenuAbout, Text(522), "Show about dialog");
        menu->Append(kIdMenuUpdate, Text(523), "Show update dialog");
        menu->AppendSeparator();
        menu->Append(kIdMenuContact, Text(525), "Show contact dialog");
    }
    m_menus[i] = menu;
    return menu;
}

// The Save item is worked out anew at each opening, since both the page and its contents may have
// changed. Only Convert, Merge and Split can be saved, and only when the page says it has
// something. TopMenu has to run first because it creates m_saveItem.
void CTovikMainFrame::OpenTopMenu(int i)
{
    wxMenu* menu = TopMenu(i);
    if (i == 0 && m_saveItem != nullptr) {
        bool savable = m_current == PageIndex::Convert || m_current == PageIndex::Merge || m_current == PageIndex::Split;
        IMainPage* page = Page(m_current);
        m_saveItem->Enable(savable && page != nullptr && page->HasSomethingToSave());
    }
    const int x[3] = {525, 601, 677};
    // The buttons start at y 30; with the fallback height of 26 their lower edge is at 56, so the
    // menu opens right below.
    PopupMenu(menu, x[i], 56);
}

void CTovikMainFrame::OnTopButton(wxCommandEvent& event)
{
    for (int i = 0; i < 3; ++i)
        if (event.GetId() == kTopIds[i])
            OpenTopMenu(i);
}

void CTovikMainFrame::OnTopButtonUp(wxMouseEvent& event)
{
    for (int i = 0; i < 3; ++i)
        if (event.GetId() == kTopIds[i]) {
            // Reset before the menu opens: PopupMenu returns only when the menu is closed, and
            // until then the button would go on looking pressed.
            m_top[i]->ShowNormalBitmap();
            OpenTopMenu(i);
        }
}

void CTovikMainFrame::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case kIdMenuOpenTask: {
        wxFileDialog dialog(this, Text(579), wxGetCwd(), "", Text(295), wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                            wxDefaultPosition, wxDefaultSize, "filedlg");
        dialog.Centre();
        if (dialog.ShowModal() == wxID_OK)
            OpenJobFile(FromWx(dialog.GetPath()));
        break;
    }
    case kIdMenuSaveTask: {
        wxFileDialog dialog(this, Text(580), "", ".job", Text(530) + "(*.job)|*.job",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
        dialog.Centre();
        if (dialog.ShowModal() == wxID_OK)
            SaveJobFile(FromWx(dialog.GetPath()));
        break;
    }
    case kIdMenuLastTask:
        // The same path that StartJob hands to PrepareJobStart as the last job's file.
        OpenJobFile(GetRoamingDataFolder() + u"ParamTPL/LastJob.job");
        break;
    case kIdMenuTemplates:
        ShowTemplateManager(u"QUIR", 0, nullptr);
        break;
    case kIdMenuBatchSettings:
        m_dialogs->ShowBatchSettings(this);
        break;
    case kIdMenuSecurity:
        m_dialogs->ShowSecuritySettings(this);
        break;
    case kIdMenuFontReset: {
        std::u16string folder = m_dialogs->ShowFontReset(this);
        // An empty folder means there is nothing to apply, and the relay is left alone.
        if (!folder.empty())
            CallRelayFontReset(folder);
        break;
    }
    case kIdMenuRegisterOffice:
        RegisterOffice();
        break;
    case kIdMenuHelp:
        LaunchDetached({"xdg-open", HelpPageUrl(platform::InstallFolder())});
        break;
    case kIdMenuContact:
        LaunchDetached({"xdg-open", ContactMailUrl()});
        break;
    case kIdMenuUpdate:
        CheckForUpdates();
        break;
    case kIdMenuAbout:
        ShowAbout();
        break;
    default:
        break;
    }
}

void CTovikMainFrame::CallRelayFontReset(const std::u16string& folder)
{
    if (m_callRelay == nullptr)
        return;
    auto relay = static_cast<ICallRelay*>(m_callRelay);
    // A named string rather than a temporary keeps the characters alive past the call that
    // receives the pointer.
    std::string narrow = AnsiPath(folder);
    relay->SetFontFolder(narrow.c_str());
    relay->ResetFonts(1);
}

void CTovikMainFrame::RegisterOffice()
{
    // The result is itself the number of the interface text to show, so success and failure take
    // the same way to the user.
    int message = RegisterOfficeAddins(platform::InstallFolder());
    ShowProgramMessage(this, Text(message), wxOK | wxICON_INFORMATION);
}

// Without a version word there is nothing to name the product by, and the command ends without
// starting the updater. Otherwise the same title serves as the updater's caption and as the
// product it looks for.
void CTovikMainFrame::CheckForUpdates()
{
    bool wow64 = false;
    std::optional<std::string> word = ReadVersionWord(wow64);
    if (!word)
        return;
    LiveUpdateProxy proxy;
    proxy.SetUpdaterLanguage(CachedUILanguage() == 1 ? 1 : 0);
    std::string title = UpdateTitle(*word, wow64);
    proxy.SetUpdaterTitle(title);
    proxy.AddProduct(title);
    proxy.RunUpdater();
}

// The picture is loaded here only for its size, 480 by 300 if it cannot be read; the about frame
// loads its own copy to draw. No pointer to the frame is kept, as it closes itself on a click or
// when it loses the focus.
void CTovikMainFrame::ShowAbout()
{
    wxBitmap picture = LoadUIBitmap("about_dravo_home.png");
    wxSize size = picture.IsOk() ? picture.GetSize() : wxSize(480, 300);
    auto* about = new CTovikLogoFrame(this, size.x, size.y, CTovikLogoFrame::kAbout, nullptr);
    wxTheApp->SetTopWindow(about);
    about->Centre(wxBOTH);
    about->Show();
}

// A null pointer means the command line stored at program start, any other the given text. Convert
// fills its page without switching to it, Meld brings the merge page up first, and other kinds are
// ignored.
void CTovikMainFrame::ProcessCommandLine(const std::u16string* text)
{
    const std::u16string& line = text != nullptr ? *text : g_processCommandLine;
    std::u16string_view rest;
    CommandKind kind = ClassifyCommand(line, &rest);
    // The view points into the line; the pages take a pointer to a string, so the rest is copied
    // into one.
    std::u16string restText(rest);
    if (kind == CommandKind::Convert) {
        if (IMainPage* page = Page(PageIndex::Convert))
            page->FillFromCommandLine(&restText);
    } else if (kind == CommandKind::Meld) {
        ShowMergePage();
        if (IMainPage* page = Page(PageIndex::Merge))
            page->FillFromCommandLine(&restText);
    }
}

// Command texts go the same way as the program's own command line. For a job record the message
// carries only the job id and type, and the details are read from Message.ini in the work folder;
// without such a folder the message is dropped. The answer is 0 in each case.
int64_t CTovikMainFrame::HandleChannelMessage(uint64_t wParam, const std::vector<uint8_t>& data)
{
    ChannelMessage message = DecodeChannelMessage(wParam, data.data(), data.size());
    if (message.kind == ChannelMessage::Kind::CommandText) {
        ProcessCommandLine(&message.text);
    } else if (message.kind == ChannelMessage::Kind::JobRecord && m_result != nullptr) {
        std::u16string work = GetWorkFolder();
        if (!work.empty())
            HandlePrintMessage(AnsiPath(work + u"Message.ini"), TickCount(), message.jobId, message.type, *m_result);
    }
    return 0;
}

// The parser's result picks the page: 1 Convert, 2 Merge, 3 Split. Anything below 1, including a
// path that cannot be turned into the narrow form, gives a message with the path; a number above 3
// changes nothing on screen.
void CTovikMainFrame::OpenJobFile(const std::u16string& path)
{
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* watermark = nullptr;
    CAttachmentFile* attachments = nullptr;
    std::string narrow = NarrowPath(path);
    int type = narrow.empty() ? -1
                              : PARAMS_ParserJobDeck(narrow.c_str(), &zid, &ps, &merge, &security, &watermark,
                                                     &attachments);
    if (type < 1) {
        wxString text;
        text.Printf(Text(638), ToWx(path));
        ShowProgramMessage(this, text, wxOK | wxICON_EXCLAMATION);
    } else if (type <= 3) {
        PageIndex index = type == 1 ? PageIndex::Convert : type == 2 ? PageIndex::Merge : PageIndex::Split;
        ShowPage(index);
        m_tabs[static_cast<int>(index)]->SetFocus();
        if (IMainPage* page = Page(index))
            page->FillFromJob(zid, ps, merge);
    }
    // Reached on each path, also after a failed parse. A page must have taken over what it needs
    // by the time FillFromJob returns.
    PARAMS_DeltetAllJobList(&zid, &ps, &merge, &security, &watermark, &attachments);
}

// The current page fills the lists and its kind gives the type, 1 to 3 as in OpenJobFile. If the
// page cannot be saved or has nothing to give, type stays 0 and the lists null, and the writer's
// result decides. The return value is true only if the writer answered 1.
bool CTovikMainFrame::SaveJobFile(const std::u16string& chosen)
{
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    int type = 0;
    IMainPage* page = Page(m_current);
    if (page != nullptr && (m_current == PageIndex::Convert || m_current == PageIndex::Merge ||
                            m_current == PageIndex::Split) &&
        page->MakeJobLists(&zid, &ps, &merge))
        type = m_current == PageIndex::Convert ? 1 : m_current == PageIndex::Merge ? 2 : 3;
    std::u16string path = chosen;
    // Compares the last three characters without regard to ASCII case: "a.JOB" is kept as it is,
    // "a.txt" becomes "a.txt.job", and a name shorter than three characters always gets the
    // ending.
    auto endsJob = [&] {
        if (path.size() < 3)
            return false;
        std::u16string tail = path.substr(path.size() - 3);
        for (char16_t& c : tail)
            c = c >= u'A' && c <= u'Z' ? c + 32 : c;
        return tail == u"job";
    };
    if (!endsJob())
        path += u".job";
    std::string narrow = NarrowPath(path);
    bool ok = !narrow.empty() && PARAMS_CreatJobDeck(narrow.c_str(), zid, ps, merge, type, nullptr, nullptr,
                                                      nullptr) == 1;
    // These three are never filled when saving; they exist because the release call takes the
    // address of all six.
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* watermark = nullptr;
    CAttachmentFile* attachments = nullptr;
    PARAMS_DeltetAllJobList(&zid, &ps, &merge, &security, &watermark, &attachments);
    return ok;
}

// The Merge page is told of new and changed templates but not of removed ones, while the other
// three get both. The result page shows no templates and is left out.
void CTovikMainFrame::RefreshTemplateLists(const std::u16string& name, bool removed)
{
    for (PageIndex index : {PageIndex::Convert, PageIndex::Batch, PageIndex::Split})
        if (IMainPage* page = Page(index))
            page->RefreshTemplates(name, removed);
    if (!removed)
        RefreshMergeTemplate(name);
}

void CTovikMainFrame::RefreshMergeTemplate(const std::u16string& name)
{
    if (IMainPage* page = Page(PageIndex::Merge))
        page->RefreshTemplates(name, false);
}

// The file is copied first, the list entry changed next and the old file removed last. A failed
// copy therefore leaves the old file and the list as they were, and newPath is written only on
// success.
bool CTovikMainFrame::RenameTemplateFile(const std::u16string& oldName, const std::u16string& newName,
                                         const std::u16string& oldPath, std::u16string& newPath)
{
    auto entry = std::find_if(m_templates.begin(), m_templates.end(),
                              [&](const TemplateListEntry& e) { return e.name == oldName; });
    std::u16string target = RenamedTemplatePath(newName);
    if (entry == m_templates.end() || target.empty())
        return false;
    auto from = platform::Utf16ToUtf8(oldPath, platform::OnInvalid::Fail);
    auto to = platform::Utf16ToUtf8(target, platform::OnInvalid::Fail);
    std::error_code ec;
    // With copy_options::none an existing target makes the copy fail, so a rename cannot overwrite
    // another template.
    if (!from || !to || !std::filesystem::copy_file(*from, *to, std::filesystem::copy_options::none, ec))
        return false;
    entry->name = newName;
    entry->path = target;
    // The error code is not looked at: the new file is already in place and in the list, so a
    // leftover old file does not undo the rename.
    std::filesystem::remove(*from, ec);
    newPath = target;
    RefreshTemplateLists(newName, false);
    return true;
}

void CTovikMainFrame::KillAllJobProcesses()
{
    // The process ids are gathered under the process-list lock and the queue
    // is reached only after it was released.
    m_processes.ForEachRunning([this](int pid) {
        // The queue hears of the stop before the process is killed. A job id of 0 means that no
        // queued job has this process, and then there is no log to close.
        const int jobId = m_dispatcher->StopJobByProcessId(pid, kJobStopped);
        ::kill(pid, SIGKILL);
        if (jobId != 0 && m_log != nullptr)
            m_log->CloseJobLog(jobId, false);
    });
}

// Asks the dispatcher loop to stop before any job is killed, so that it does not fill the freed
// places with new jobs. Unfinished jobs are kept after the kill, when no runner changes them any
// more. Destroy deletes the frame later, from the event loop, and the thread is waited for in the
// destructor.
void CTovikMainFrame::OnClose(wxCloseEvent&)
{
    if (m_dispatcherThread != nullptr)
        m_dispatcherThread->Loop().Stop();
    if (m_windowGone) {
        // Nothing may draw on a window that is gone: the task list (its
        // timer, the job updates still on their way) goes first, and no
        // question is asked.
        m_endTimer.Stop();
        // Cleared before the page is deleted, since estimators may still report until the
        // destructor releases them.
        if (g_estimateDisplay == m_result.get())
            g_estimateDisplay = nullptr;
        m_result.reset();
    }
    KillAllJobProcesses();
    KeepUnfinishedJobs(*this, *m_dispatcher, !m_windowGone);
    Destroy();
}

int CTovikMainFrame::ShowTemplateManager(const std::u16string& name, int kindFilter, std::u16string* chosen)
{
    // Without dialogs the caller gets the same answer as from a user who cancelled.
    return m_dialogs ? m_dialogs->ShowTemplateManager(this, name, kindFilter, chosen) : wxID_CANCEL;
}

void CTovikMainFrame::RequestBatchStep()
{
    if (m_dispatcherThread != nullptr)
        m_dispatcherThread->Loop().RequestBatchStep();
}

void CTovikMainFrame::RunBatchStep()
{
    if (IBatchPage* batch = BatchPageOf(*this))
        batch->QueueBatchFolders();
}

// The queue belongs to the dispatcher, and these calls only pass on to it. AddJob gives the record
// away: the caller's pointer is empty afterwards.
void CTovikMainFrame::AddJob(std::unique_ptr<JobStartRecord> record) { m_dispatcher->AddJob(std::move(record)); }
void CTovikMainFrame::StopJob(int jobId, bool kill) { m_dispatcher->StopJob(jobId, kill); }
void CTovikMainFrame::RequeueJob(int jobId) { m_dispatcher->RequeueJob(jobId); }
void CTovikMainFrame::RemoveJob(int jobId) { m_dispatcher->RemoveJob(jobId); }
int CTovikMainFrame::GetJobState(int jobId) const { return m_dispatcher->GetJobState(jobId); }
int CTovikMainFrame::FindJobIdByProcessId(int pid) const { return m_dispatcher->FindJobIdByProcessId(pid); }

void CTovikMainFrame::OnStartJob(wxCommandEvent& event) { StartJob(event.GetInt()); }

// Runs in stages: check and prepare the record under WithJob, make the estimator, mark the row as
// running, then launch the runner and register its process id. Each failure on the way goes
// through FailJobStart, so the row gets a final record with the reason instead of staying in the
// started state.
void CTovikMainFrame::StartJob(int jobId)
{
    // The runner sends its final record, with the job's full code, to the
    // main window's channel: the exit status keeps only 8 bits.
    JobStartFolders folders{GetWorkFolder(), GetAppDirectory(), GetRoamingDataFolder() + u"ParamTPL/LastJob.job",
                            kMainWindowTitle};
    bool found = false;
    int kind = 0;
    PreparedJob prepared;
    // The record is used only inside this callback. What is needed later (kind, argument list, job
    // file) is copied out, because the job may be removed once the callback has returned.
    m_dispatcher->WithJob(jobId, [&](JobStartRecord* record) {
        // A job removed or stopped after the dispatcher took it does not start.
        if (record == nullptr || record->State != kJobStarted)
            return;
        found = true;
        kind = record->Kind;
        // Leaves prepared.ok unset, so the text ends up on the job's row through the common
        // failure path below.
        if (folders.work.empty()) {
            prepared.error = u"The private temporary folder cannot be used";
            return;
        }
        prepared = PrepareJobStart(*record, folders, m_progressPort);
        if (prepared.ok && m_log != nullptr && m_log->OpenJobLog(record->TargetPath, jobId))
            m_log->LogJobStart(record->Sources, record->Type);
    });
    if (!found)
        return;
    m_jobEnds.Forget(jobId);  // a restarted job ends afresh
    if (!prepared.ok) {
        FailJobStart(jobId, prepared.error);
        return;
    }
    // Tested before the estimator is made and the row set running, so that a missing runner leaves
    // neither behind.
    if (!IsRunnableProgram(prepared.argv[0])) {
        FailJobStart(jobId, u"JobRunner cannot be started: " + GetAppDirectory() + u"JobRunner");
        return;
    }
    // The job's estimator is made (and started) first: the task list calls it
    // as the row starts to run (another start, the first step begun).
    if (m_estimators.count(jobId) == 0) {
        // A restarted job that still has its estimator keeps it. If the engine cannot be made, the
        // job runs without one: the methods that use estimators look the id up and return when it
        // is not there.
        if (CZulEstimateEngine* estimator = CreateEstimateEngine(0, 0)) {
            // Set before Start, so that even the first report reaches the task list.
            estimator->SetDisplayCallback(reinterpret_cast<void*>(&EstimateDisplayCallback));
            estimator->Start();
            estimator->SetJobId(jobId);
            m_estimators[jobId] = estimator;
        }
    }
    if (m_result) {
        m_result->SetJobFilePath(jobId, prepared.jobFile);
        m_result->OnJobStarted(jobId);
        m_result->SetJobStartStamp(jobId, std::chrono::system_clock::now());
    }
    m_dispatcher->SetJobState(jobId, kJobStarted);

    auto* process = new CTovikProcess(this);
    // The array holds pointers into prepared.argv, which must stay alive and unchanged until
    // wxExecute returns. The closing null marks its end.
    std::vector<const char*> argv;
    for (const std::string& a : prepared.argv)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    long pid = 0;
    {
        wxLogNull quiet;  // a failed start is reported on the job's row
        pid = wxExecute(argv.data(), wxEXEC_ASYNC, process);
    }
    // No process means no end event that could clean up, so the process object is deleted here.
    if (pid <= 0) {
        delete process;
        FailJobStart(jobId, u"JobRunner cannot be started: " + GetAppDirectory() + u"JobRunner");
        return;
    }
    // OnJobProcessEnded finds the job by this id. The end of an asynchronous process is reported
    // through the event loop, so even a runner that exits at once is registered before its end is
    // handled.
    m_dispatcher->SetJobProcessId(jobId, static_cast<int>(pid));
    m_processes.AddProcess(static_cast<int>(pid), kind, CTovikProcess::MakeHandle(process));
}

// Ends a job that never got a running process. m_jobEnds supplies the final record, or nothing, in
// which case nothing is reported; otherwise the reason goes into the record and the log, and
// FinishJob treats it like any other end.
void CTovikMainFrame::FailJobStart(int jobId, const std::u16string& why)
{
    std::optional<JobInfoRecord> final = m_jobEnds.FailStart(jobId, kJobUnknownFailure);
    if (!final)
        return;
    // Cut to one character less than the field holds, which leaves room for the terminating zero.
    CopyJobText(final->Message, why.substr(0, kJobInfoTextChars - 1).c_str());
    if (m_log != nullptr)
        m_log->WriteLogLine(why, 0);
    FinishJob(*final);
    // No runner follows: the record leaves the queue unless it was stopped.
    if (m_dispatcher->GetJobState(jobId) != kJobStopped)
        m_dispatcher->RemoveJob(jobId);
}

// The single place where a final record takes effect, whether it came from the runner, from the
// exit of its process or from a failed start. A job the user stopped keeps that state, even if its
// record says that it succeeded or failed.
void CTovikMainFrame::FinishJob(const JobInfoRecord& final)
{
    const bool success = IsSuccessRecord(final);
    if (m_dispatcher->GetJobState(final.JobId) != kJobStopped)
        m_dispatcher->SetJobState(final.JobId, success ? kJobSucceeded : kJobFailed);
    if (m_result)
        m_result->OnJobInfo(final);
    if (m_log != nullptr && final.JobId != 0)
        m_log->CloseJobLog(final.JobId, !success);  // a failed job's log stays
}

// Records that m_jobEnds turns down are dropped here, before they can reach the row. Of the rest,
// a final one ends the job; the others only update the row and leave queue and log alone.
void CTovikMainFrame::OnJobRecord(const JobInfoRecord& record)
{
    if (!m_jobEnds.OnRecord(record))
        return;
    if (IsFinalJobRecord(record))
        FinishJob(record);
    else if (m_result)
        m_result->OnJobInfo(record);
}

// Repeats in this process an estimator call that the runner made: the record is decoded into a
// slot number with its arguments, and the slot picks the method. Slots without a case are ignored.
void CTovikMainFrame::OnEstimateCall(const EstimateCallRecord& record)
{
    auto it = m_estimators.find(record.JobId);
    std::optional<EstimateReplay> call = ReplayOf(record);
    if (it == m_estimators.end() || !call)
        return;  // the job has ended, was never started here, or the call is malformed
    CZulEstimateEngine* estimator = it->second;
    switch (call->slot) {
    case 0: estimator->EndStep(call->first); break;
    case 1: estimator->SetPhases(call->first, call->values.data()); break;
    case 2: estimator->Start(); break;
    case 3: estimator->AddSubPhases(call->first, call->values.data()); break;
    case 4: estimator->BeginStep(call->first); break;
    case 5: estimator->SetFraction(call->fraction); break;
    case 6: estimator->Report(call->first, call->second); break;
    case 12: estimator->Notify(call->flag); break;
    default: break;
    }
}

// The way in for calls made within this program. The slot numbers agree with OnEstimateCall where
// both have them: 2 starts the estimator, 4 begins a step.
void CTovikMainFrame::CallJobEstimator(int jobId, int slot, intptr_t value)
{
    auto it = m_estimators.find(jobId);
    if (it == m_estimators.end())
        return;
    CZulEstimateEngine* estimator = it->second;
    switch (slot) {
    case 2: estimator->Start(); break;
    case 4: estimator->BeginStep(static_cast<int32_t>(value)); break;
    case 9: estimator->Reserved9(value); break;
    default: break;
    }
}

void CTovikMainFrame::ReleaseJobEstimator(int jobId)
{
    auto it = m_estimators.find(jobId);
    if (it == m_estimators.end())
        return;
    // Released and erased together: an entry left in the map would be released a second time by
    // the destructor.
    ReleaseEstimateEngine(it->second);
    m_estimators.erase(it);
}

void CTovikMainFrame::OnCommandText(const std::u16string& text)
{
    if (!text.empty())
        ProcessCommandLine(&text);
}

void CTovikMainFrame::OnJobProcessEnded(int pid, int exitCode)
{
    // Looked up before the process is removed, while the process id still leads to the job; 0
    // means that no queued job has it.
    const int jobId = m_dispatcher->FindJobIdByProcessId(pid);
    m_processes.RemoveProcess(pid);  // the slot is free at once; the object goes after this event
    // Comes after RemoveProcess, so that the dispatcher already finds the place free when it looks
    // for the next job.
    m_dispatcher->NotifyProcessEnded();
    ProcessExit exit;
    // A negative code stands for a signal: -9 gives signalled with status 9, while 3 gives a
    // normal exit with status 3.
    exit.signalled = exitCode < 0;
    exit.status = exitCode < 0 ? -exitCode : exitCode;
    // Nothing is left to wait for if the final record has already come or the process belongs to
    // no job. In the latter case the end is booked under id 0 and forgotten at once, so that the
    // next unknown process is not taken for finished.
    if (jobId == 0 || m_jobEnds.IsFinished(jobId)) {
        if (jobId == 0) {
            if (std::optional<JobInfoRecord> final = m_jobEnds.OnProcessEnded(0, exit))
                FinishJob(*final);
            m_jobEnds.Forget(0);
        }
        CompleteJobEnd(jobId);
        return;
    }
    // The process may be gone before its last record has been read. The job gets up to two seconds
    // for it, checked every 50 ms, because that record holds the full code and the exit status
    // does not.
    m_pendingEnds.push_back({jobId, exit, std::chrono::steady_clock::now() + std::chrono::seconds(2)});
    if (!m_endTimer.IsRunning())
        m_endTimer.Start(50);
}

// Settles the jobs whose process has ended without a final record so far. A job goes on waiting
// only while all of this holds: no final record yet, deadline not passed, and its progress
// connection still there. After that the end is derived from the exit status if m_jobEnds still
// needs one.
void CTovikMainFrame::OnPendingEnds(wxTimerEvent&)
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<PendingEnd> pending;
    // The list is emptied before the loop, so jobs that still wait, and any added meanwhile, go
    // into the fresh one without disturbing the iteration.
    pending.swap(m_pendingEnds);
    for (const PendingEnd& end : pending) {
        const bool waiting = !m_jobEnds.IsFinished(end.jobId) && now < end.deadline && m_progress &&
                             m_progress->HasConnectionFor(end.jobId);
        if (waiting) {
            m_pendingEnds.push_back(end);
            continue;
        }
        if (std::optional<JobInfoRecord> final = m_jobEnds.OnProcessEnded(end.jobId, end.exit))
            FinishJob(*final);
        CompleteJobEnd(end.jobId);
    }
    if (m_pendingEnds.empty())
        m_endTimer.Stop();
}

// Last step for a job whose process has ended. A stopped job stays in the queue, any other leaves
// it; the estimator goes in both cases, and later estimate calls for this id find none and are
// ignored.
void CTovikMainFrame::CompleteJobEnd(int jobId)
{
    if (jobId == 0)
        return;
    if (m_dispatcher->GetJobState(jobId) != kJobStopped)
        m_dispatcher->RemoveJob(jobId);
    ReleaseJobEstimator(jobId);
}
