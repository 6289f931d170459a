// Hosts one option page of the template manager in a test dialog titled
// "DravoUI page" for the GUI tests: the page is filled from a template of the
// per-user ParamTPL folder, and the template is saved back from the page.
//   dravoui_page_runner quir|tpl general|image|font|normal|advanced <file> show
//       waits until the dialog is closed (Escape), saves nothing;
//   dravoui_page_runner ... <file> save [click=<id>]...
//       clicks each control (wxUIActionSimulator; "click=<id>@<percent>" at that
//       share of its width, else near its left end), then OK: GetData and save;
//   dravoui_page_runner quir|tpl - <file> resave
//       loads and saves the template without a page (the class's own form).
// Prints "shown <id>..." (the page's controls on screen, once shown) and
// "page <mode> <result>" on stdout.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "GeneralPages.h"
#include "LibraryFrame.h"
#include "ImagePages.h"
#include "NormalPage.h"
#include "PageBinding.h"
#include "QuirAdvancedPage.h"
#include "TplAdvancedPage.h"
#include "WxHost.h"
#include "settings/ParaTPL.h"
#include "settings/ParaTPLX.h"

using namespace dravoui;

namespace {

// One page over its template object: fill, then store back.
struct HostedPage {
    int templateId = 0;
    std::unique_ptr<OptionPage> page;
    FontPageBase* fontPage = nullptr;
    std::function<void(ControlHost&)> fill;
    std::function<int(ControlHost&)> store;
};

HostedPage QuirPage(const std::string& name, CParaTPLX& t)
{
    HostedPage h;
    int type = t.GetGeneralOptions()->QUIRFileType;
    if (name == "general") {
        auto* p = new CDlgQUIRGeneral;
        h = {kTemplateQuirGeneral, std::unique_ptr<OptionPage>(p), nullptr, [p, &t](ControlHost&) { p->SetData(*t.GetGeneralOptions()); },
             [p, &t](ControlHost& c) { return p->GetData(c, t.GetGeneralOptions()); }};
    } else if (name == "image") {
        auto* p = new CDlgQUIRImg;
        h = {kTemplateQuirImage, std::unique_ptr<OptionPage>(p), nullptr,
             [p, &t, type](ControlHost&) { p->SetData(*t.GetImageOptions()); p->SetFileType(type); },
             [p, &t](ControlHost& c) { p->GetData(c, t.GetImageOptions()); return 1; }};
    } else if (name == "normal") {
        auto* p = new CDlgQUIRNormal;
        h = {kTemplateNormal, std::unique_ptr<OptionPage>(p), nullptr,
             [p, &t, type](ControlHost&) { p->SetData(*t.GetNormalOptions()); p->m_nFileType = type; },
             [p, &t](ControlHost& c) { return p->GetData(c, t.GetNormalOptions()); }};
    } else if (name == "advanced") {
        auto* p = new CDlgQUIRAdvance;
        h = {kTemplateQuirAdvanced, std::unique_ptr<OptionPage>(p), nullptr, [p, &t](ControlHost&) { p->SetData(*t.GetPlugInOptions()); },
             [p, &t](ControlHost& c) { p->GetData(c, t.GetPlugInOptions()); return 1; }};
    } else if (name == "font") {
        auto* p = new CDlgQUIRFont;
        p->m_nFileType = type;
        p->SetFontBlock(t.GetFontOptions());
        p->SetBuiltInTemplate(CParaTPLX::IsBuiltInTemplate(t.GetName()) ? 1 : 0);
        h = {kTemplateQuirFont, std::unique_ptr<OptionPage>(p), p, [](ControlHost&) {},
             [p, &t](ControlHost& c) { p->GetData(c, t.GetFontOptions()); return 1; }};
    }
    return h;
}

HostedPage TplPage(const std::string& name, CParaTPL& t)
{
    HostedPage h;
    if (name == "general") {
        auto* p = new CDlgGeneral;
        h = {kTemplateTplGeneral, std::unique_ptr<OptionPage>(p), nullptr, [p, &t](ControlHost&) { p->SetData(*t.GetGeneralOptions()); },
             [p, &t](ControlHost& c) { return p->GetData(c, t.GetGeneralOptions()); }};
    } else if (name == "image") {
        auto* p = new CDlgImg;
        h = {kTemplateTplImage, std::unique_ptr<OptionPage>(p), nullptr, [p, &t](ControlHost&) { p->SetData(*t.GetImageOptions()); },
             [p, &t](ControlHost& c) { p->GetData(c, t.GetImageOptions()); return 1; }};
    } else if (name == "advanced") {
        auto* p = new CDlgAdvance;
        h = {kTemplateTplAdvanced, std::unique_ptr<OptionPage>(p), nullptr, [p, &t](ControlHost&) { p->SetData(*t.GetPlugInOptions()); },
             [p, &t](ControlHost& c) { p->GetData(c, t.GetPlugInOptions()); return 1; }};
    } else if (name == "font") {
        auto* p = new CDlgFont;
        p->SetFontBlock(t.GetFontOptions());
        p->SetBuiltInTemplate(0);
        h = {kTemplateTplFont, std::unique_ptr<OptionPage>(p), p, [](ControlHost&) {},
             [p, &t](ControlHost& c) { p->GetData(c, t.GetFontOptions()); return 1; }};
    }
    return h;
}

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

void ForEachShown(wxWindow* root, std::string& out)
{
    for (wxWindow* child : root->GetChildren()) {
        if (!child->IsShown())
            continue;
        if (child->GetId() > 0) {
            out += ' ';
            out += std::to_string(child->GetId());
        }
        ForEachShown(child, out);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    std::string kind = argv[1], pageName = argv[2], mode = argv[4];
    std::vector<std::pair<int, int>> clicks;  // id, share of the width in percent (-1: near the left)
    for (int i = 5; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("click=", 0) != 0)
            continue;
        std::size_t at = a.find('@');
        clicks.emplace_back(std::atoi(a.c_str() + 6), at == std::string::npos ? -1 : std::atoi(a.c_str() + at + 1));
    }
    CParaTPLX quir;
    CParaTPL tpl;
    if (mode == "resave") {
        // The template class alone: the toolkit is not started.
        if (!dravoui::LanguageLoaded()) {
            std::fprintf(stderr, "no language library\n");
            return 1;
        }
        int loaded = kind == "quir" ? quir.LoadFromFile(Widen(argv[3])) : tpl.LoadFromFile(Widen(argv[3]));
        int saved = kind == "quir" ? quir.SaveToFile(nullptr) : tpl.SaveToFile(nullptr);
        std::printf("page resave %d %d\n", loaded, saved);
        return 0;
    }
    if (!EnsureWxRuntime()) {
        std::fprintf(stderr, "no display or no language library\n");
        return 1;
    }
    // Errors of the toolkit (a description it refuses) go to stderr, where
    // the tests look for them, not into a box that waits for a click.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    HostedPage hosted;
    if (kind == "quir") {
        quir.LoadFromFile(Widen(argv[3]));
        hosted = QuirPage(pageName, quir);
    } else {
        tpl.LoadFromFile(Widen(argv[3]));
        hosted = TplPage(pageName, tpl);
    }
    if (!hosted.page)
        return 2;
    int result = -1;
    {
        PagedDialog dialog(wxString("DravoUI page"), false);
        wxPanel* panel = dialog.AddPage(hosted.templateId);
        if (!panel)
            return 1;
        dialog.FinishButtons(false, false);
        WxControlHost host(panel);
        if (hosted.fontPage)
            BindFontPage(panel, *hosted.fontPage, host);
        else
            BindOptionPage(panel, *hosted.page, host);
        hosted.fill(host);
        hosted.page->Init(host);
        dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
            result = hosted.store(host);
            if (result)
                dialog.EndModal(wxID_OK);
        }, wxID_OK);
        wxTimer timer(&dialog);
        std::size_t step = 0;
        wxUIActionSimulator simulator;
        // With clicks, each click and then OK go out 400 ms after the one
        // before (the window placed, the last click handled); without clicks
        // OK is pressed once the dialog is on the screen.
        wxStopWatch sinceLast;
        // The dialog's own modal loop, taken once it runs. The timer also fires
        // inside the loop of a dialog the page opened, and there even after
        // that dialog is hidden and before its loop returns: OK pressed then
        // would end this dialog from the inner loop, which hides it and leaves
        // its own loop running for ever.
        wxEventLoopBase* ownLoop = nullptr;
        dialog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (wxEventLoopBase::GetActive() != ownLoop)
                return;
            // A dialog the page opened (add font, substitutes) is answered by
            // the test first.
            for (wxWindow* w : wxTopLevelWindows)
                if (w != &dialog && w->IsShown())
                    return;
            if (!dialog.IsShownOnScreen())
                return;
            if (!clicks.empty() && sinceLast.Time() < 400)
                return;
            if (step < clicks.size()) {
                sinceLast.Start();
                if (wxWindow* w = host.Find(clicks[step].first)) {
                    wxRect r = w->GetScreenRect();
                    int share = clicks[step].second;
                    int x = share < 0 ? std::min(8, r.GetWidth() / 2) : r.GetWidth() * share / 100;
                    simulator.MouseMove(r.GetLeft() + x, r.GetTop() + r.GetHeight() / 2);
                    simulator.MouseClick();
                }
                ++step;
                return;
            }
            timer.Stop();
            wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
            press.SetEventObject(dialog.FindWindow(wxID_OK));
            dialog.ProcessWindowEvent(press);
        });
        dialog.CallAfter([&] {
            ownLoop = wxEventLoopBase::GetActive();
            std::string shown = "shown";
            ForEachShown(panel, shown);
            std::printf("%s\n", shown.c_str());
            std::fflush(stdout);
            if (mode == "save") {
                sinceLast.Start();
                timer.Start(25);
            }
        });
        int answer = dialog.ShowModal();
        if (answer == wxID_OK) {
            int saved = kind == "quir" ? quir.SaveToFile(nullptr) : tpl.SaveToFile(nullptr);
            std::printf("page %s %d %d\n", mode.c_str(), result, saved);
        } else {
            std::printf("page %s closed\n", mode.c_str());
        }
    }
    std::fflush(stdout);
    return 0;
}
