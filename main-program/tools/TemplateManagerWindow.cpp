// vemdravo-template-manager [NAME]: the template manager window as a whole
// process, for its benchmark. It reads the program's template list as the
// main frame does at its start, opens the manager (CDlgTPL) on the template
// NAME (default "QUIR") under a hidden owner standing in for the frame, waits
// until the shown dialog has been painted and its events handled, prints the
// number of items in its tree and ends. A display is needed.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>

#include "DlgTPL.h"
#include "MainFolders.h"
#include "TemplateLists.h"
#include "UiImages.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"

namespace {

// The main frame's part the manager needs: the list it edits in place.
class ManagerOwner : public wxFrame, public ITemplateManagerFrame
{
public:
    ManagerOwner() : wxFrame(nullptr, wxID_ANY, "templates") { LoadTemplateList(m_templates); }
    std::vector<TemplateListEntry>& EditableTemplateList() override { return m_templates; }
    void OnTemplateChanged(const std::u16string&) override {}
    void OnTemplateDeleted(const std::u16string&) override {}
    bool RenameTemplateFile(const std::u16string&, const std::u16string&, const std::u16string&,
                            std::u16string&) override
    {
        return false;
    }

private:
    std::vector<TemplateListEntry> m_templates;
};

class ManagerApp : public wxApp
{
public:
    bool OnInit() override
    {
        std::u16string name = u"QUIR";
        if (argc > 1)
            name = platform::Utf8ToUtf16(std::string(argv[1].utf8_str())).value_or(name);
        wxInitAllImageHandlers();
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        m_owner = new ManagerOwner;
        m_dialog = new CDlgTPL(m_owner, wxID_ANY, name, ToWx(LoadUIText(431)), 0);
        m_dialog->Show();
        m_dialog->Update();
        // The first idle time after the dialog is up: everything it queued is handled.
        Bind(wxEVT_IDLE, &ManagerApp::OnFirstIdle, this);
        return true;
    }

private:
    void OnFirstIdle(wxIdleEvent&)
    {
        if (m_dialog == nullptr)
            return;
        std::printf("%u\n", m_dialog->Tree()->GetCount());
        m_dialog->Destroy();
        m_dialog = nullptr;
        m_owner->Destroy();
        ExitMainLoop();
    }

    ManagerOwner* m_owner = nullptr;
    CDlgTPL* m_dialog = nullptr;
};

}  // namespace

// The program's library brings the program's own application class; this one
// is handed to the toolkit before it starts.
int main(int argc, char** argv)
{
    wxApp::SetInstance(new ManagerApp);
    return wxEntry(argc, argv);
}
