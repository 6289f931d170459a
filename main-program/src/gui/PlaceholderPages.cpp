/*
 * Builds the main frame's pages and dialogs behind the factory interface. Convert, merge, split
 * and the result list are handed to their own page makers, while the remaining indexes get a white
 * panel with a title and a detail text. The dialogs object runs the template manager, security and
 * font reset dialogs modally and answers batch settings with a cancel.
 */
#include <map>

#include <wx/stattext.h>

#include "DlgFontReset.h"
#include "DlgTPL.h"
#include "MainFolders.h"
#include "DlgSecurity.h"
#include "MeldPanel.h"
#include "Pages.h"
#include "ConvertPanel.h"
#include "ResultPanel.h"
#include "SplitPanel.h"
#include "UiImages.h"

namespace {

const char* PageTitle(PageIndex index)
{
    switch (index) {
    case PageIndex::Convert: return "Convert page";
    case PageIndex::Batch: return "Batch page";
    case PageIndex::Merge: return "Merge page";
    case PageIndex::Split: return "Split page";
    case PageIndex::Result: return "Task list";
    }
    // Reached just for a value outside the enumerators; the empty text keeps callers from
    // receiving null.
    return "";
}

class PlaceholderPanel : public wxPanel
{
public:
    PlaceholderPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, PageIndex index)
        : wxPanel(parent, id, pos, size, wxBORDER_NONE, PageTitle(index))
    {
        SetBackgroundColour(*wxWHITE);
        // The label gets its text after the larger font is set; wxST_NO_AUTORESIZE holds it at 360
        // by 40 throughout.
        m_label = new wxStaticText(this, wxID_ANY, "", wxPoint(24, 24), wxSize(360, 40), wxST_NO_AUTORESIZE);
        wxFont font = m_label->GetFont();
        font.SetPointSize(20);
        m_label->SetFont(font);
        m_label->SetLabel(PageTitle(index));
        // Leaves 24 pixels free on both sides: a page 650 wide gets a text 602 wide.
        m_detail = new wxStaticText(this, wxID_ANY, "", wxPoint(24, 80), wxSize(size.x - 48, 200));
    }
    void SetDetail(const wxString& text) { m_detail->SetLabel(text); }

private:
    wxStaticText* m_label;
    wxStaticText* m_detail;
};

class PlaceholderPage : public IMainPage
{
public:
    PlaceholderPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, PageIndex index)
        : m_panel(new PlaceholderPanel(parent, id, pos, size, index))
    {
    }
    wxWindow* Window() override { return m_panel; }
    void FillFromCommandLine(const std::u16string* text) override
    {
        // Null stands for the process's own command line, which this page ignores, keeping the
        // detail text it has.
        if (text == nullptr)
            return;
        wxString shown;
        for (const std::u16string& path : ParseCommandPairs(*text))
            shown << ToWx(path) << "\n";
        // Replaces the earlier text, so a command line that yields no pairs clears it.
        m_panel->SetDetail(shown);
    }

private:
    // Owned by its parent window; destroying this page object does not destroy the panel.
    PlaceholderPanel* m_panel;
};

class NoDialogs : public IDialogs
{
public:
    int ShowTemplateManager(wxWindow* parent, const std::u16string& name, int kindFilter,
                            std::u16string* chosen) override
    {
        CDlgTPL dialog(parent, wxID_ANY, name, ToWx(LoadUIText(431)), kindFilter, wxDefaultPosition,
                       wxSize(606, 468));
        const int result = dialog.ShowModal();
        // Filled in whatever the result, even after a cancel, so callers must look at the result
        // before acting on the name.
        if (chosen != nullptr)
            *chosen = dialog.GetTemplateName();
        return result;
    }
    int ShowBatchSettings(wxWindow*) override { return wxID_CANCEL; }
    int ShowSecuritySettings(wxWindow* parent) override
    {
        CDlgSecurity dialog(parent);
        return dialog.ShowModal();
    }
    std::u16string ShowFontReset(wxWindow* parent) override
    {
        CDlgFontReset dialog(parent);
        // Any result other than wxID_OK gives an empty path, which callers take as cancelled.
        return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : std::u16string();
    }
};

class PlaceholderFactory : public IPageFactory
{
public:
    std::unique_ptr<IMainPage> MakePage(PageIndex index, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size) override
    {
        if (index == PageIndex::Convert)
            return MakeConvertPage(parent, id, pos, size);
        if (index == PageIndex::Merge)
            return MakeMeldPage(parent, id, pos, size);
        if (index == PageIndex::Split)
            return MakeSplitPage(parent, id, pos, size);
        // Batch lands here, and so would Result if asked for through this method instead of
        // MakeResultPage.
        return std::make_unique<PlaceholderPage>(parent, id, pos, size, index);
    }
    std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) override
    {
        // The leading :: is needed: without it the name would find this method itself, which would
        // then call itself without end.
        return ::MakeResultPage(parent, id, pos, size);
    }
    std::unique_ptr<IDialogs> MakeDialogs() override { return std::make_unique<NoDialogs>(); }
};

}  // namespace

std::unique_ptr<IPageFactory> MakePlaceholderPageFactory() { return std::make_unique<PlaceholderFactory>(); }
