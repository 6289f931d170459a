// CConnect: connection and disconnection, host detection, leftovers of
// earlier versions, and the command bars of hosts before version 12.
#include "office-addin/Connect.h"

#include <sys/stat.h>

#include <cstdlib>

#include "AddinText.h"
#include "office-addin/AssPrint.h"
#include "office-addin/OfficeMembers.h"
#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"

namespace officeaddin {

namespace {

using platform::automation::AutomationError;

// The number at the start of a version text ("11.0" 11, "12.0.4518" 12).
double LeadingNumber(const std::u16string& text)
{
    const std::string narrow = platform::Utf16ToUtf8(text).value_or("");
    // strtod stops at the first character that cannot belong to the number, so "12.0.4518" gives
    // 12. Text without a leading number gives 0, which later counts as a host before version 12.
    return std::strtod(narrow.c_str(), nullptr);
}

void MakeFolder(const std::u16string& path)
{
    const std::string narrow = platform::Utf16ToUtf8(path).value_or("");
    // Creates each folder up to a slash, starting after the root: "/home/u/Sysdata/" tries
    // "/home", "/home/u" and "/home/u/Sysdata". Folders that exist just make mkdir fail, which is
    // ignored. The last part is created only when the path ends in a slash, as the callers' paths
    // do.
    for (size_t at = 1; (at = narrow.find('/', at)) != std::string::npos; ++at)
        ::mkdir(narrow.substr(0, at).c_str(), 0700);
}

// BuildCommandBars() takes a bar with exactly this name as its own and deletes others containing
// "Vemra Dravo", so changing the text makes existing toolbars count as old ones.
constexpr char16_t kToolbarName[] = u"Vemra Dravo 5.0";
constexpr char16_t kMenuTag[] = u"MenuDravo";

}  // namespace

Labels Labels::For(bool english)
{
    // The texts fill the struct by position, so both lists must follow the order of its fields.
    if (english)
        return {u"Create QUIR", u"Create ZID", u"Preferences", u"Output", u"Convert To QUIR", u"Convert To ZID"};
    return {u"创建QUIR", u"创建ZID", u"参数设置", u"输出设置", u"转换为QUIR", u"转换为ZID"};
}

// Turns a click on one control into SinkClicked() with a fixed index, so a single method can serve
// all controls. The owner holds its sinks in m_sinks and therefore outlives the plain pointer kept
// here.
class CConnect::Sink final : public addins::IClickSink {
public:
    Sink(CConnect* owner, int index) : m_owner(owner), m_index(index) {}
    void Click(addins::ICommandBarControl*, bool*) override { m_owner->SinkClicked(m_index); }

private:
    CConnect* m_owner;
    int m_index;
};

CConnect::CConnect()
{
    m_ownFolder = OwnFolder();
    // Indexes count from 1 while the array counts from 0: the sink in slot 0 reports 1, the one in
    // slot 5 reports 6. ConnectSink() and SinkClicked() rely on this.
    for (int k = 0; k < 6; ++k)
        m_sinks[k] = std::make_unique<Sink>(this, k + 1);
    // ParamTPL/ and Sysdata/ hold the template map and the settings files used later. Without a
    // data folder nothing is created, since the relative names would land in the current
    // directory.
    const std::u16string data = GetAppDataDir();
    if (!data.empty()) {
        MakeFolder(data + u"ParamTPL/");
        MakeFolder(data + u"Sysdata/");
    }
}

CConnect::~CConnect()
{
    // The handler is global and may still hold the host's site, so it must not outlive this
    // object.
    SetMessageBoxHandler(nullptr);
}

std::u16string CConnect::Text(int id) const
{
    return m_language.Text(id);
}

// Sets up language, labels and message handler first, so that later steps can use them, then
// identifies the host by its application name. Only after that are old bars removed and, for
// versions below 12, new ones built.
int32_t CConnect::OnConnection(const platform::automation::DispatchLite& application, int32_t, addins::IAddInSite* addInInstance,
                               void*)
{
    m_english = IsEnglishUI();
    m_language.Load(m_ownFolder, m_english);
    m_labels = Labels::For(m_english);
    m_application = application;
    m_version = 0;
    m_site = addInInstance;
    if (m_site)
        SetMessageBoxHandler([site = m_site](const std::u16string& caption, const std::u16string& text) {
            site->MessageBox(caption, text);
        });
    std::u16string name;
    try {
        name = members::ApplicationName(m_application);
        if (SameNoCaseAscii(name, u"Microsoft Word")) {
            m_kind = kHostWord;
            m_version = LeadingNumber(members::WordVersion(m_application));
        } else if (SameNoCaseAscii(name, u"Microsoft Excel")) {
            m_kind = kHostExcel;
            m_version = LeadingNumber(members::ExcelVersion(m_application));
        } else if (SameNoCaseAscii(name, u"Microsoft PowerPoint")) {
            m_kind = kHostPowerPoint;
            m_version = LeadingNumber(members::PowerPointBuild(m_application));
        } else {
            // An unknown host still gets a successful connection, only without any command bar
            // work.
            return addins::kOk;
        }
    } catch (const AutomationError& error) {
        // The host recognizes failure by a negative code, so an error carrying any other code is
        // replaced by kUnexpected.
        return error.Code() < 0 ? error.Code() : addins::kUnexpected;
    }
    // Without a site this stays null, and RemoveLeftovers() and BuildCommandBars() then return at
    // once.
    m_commandBars = m_site ? m_site->CommandBars() : nullptr;
    RemoveLeftovers();
    if (m_version < 12)
        BuildCommandBars();
    return addins::kOk;
}

void CConnect::RemoveLeftovers()
{
    if (!m_commandBars)
        return;
    try {
        addins::ICommandBar* menu = m_commandBars->ActiveMenuBar();
        // Several old menus may have piled up, so the search repeats until nothing is found.
        while (addins::ICommandBarControl* old = menu->FindControl(addins::kControlPopup, 0, u"ZIDDravo", false, false))
            old->Delete(false);
        m_commandBars->ItemByName(u"ZID Dravo")->Delete();
        m_commandBars->ItemByName(u"Vemra Dravo")->Delete();
    } catch (const AutomationError&) {
        // Whatever is left stays: the add-in works without removing it.
    }
}

void CConnect::ConnectSink(int index, addins::ICommandBarControl* control)
{
    // A cookie of -1 marks a free slot. Connecting a slot twice is ignored, because the second
    // cookie would overwrite the first, which could then no longer be released.
    if (control == nullptr || m_cookies[index - 1] != -1)
        return;
    m_cookies[index - 1] = control->Advise(m_sinks[index - 1].get());
}

void CConnect::DisconnectSink(int index, addins::ICommandBarControl* control)
{
    if (control == nullptr || m_cookies[index - 1] == -1)
        return;
    const int32_t cookie = m_cookies[index - 1];
    // The slot is marked free before the call, so it counts as disconnected even if Unadvise()
    // throws.
    m_cookies[index - 1] = -1;
    control->Unadvise(cookie);
}

// Reuses the add-in's toolbar when the host already has one, creates it otherwise, and builds the
// menu anew each time. An automation error ends the work where it stands; pointers set until then
// stay valid for RemoveCommandBars().
void CConnect::BuildCommandBars()
{
    if (!m_commandBars)
        return;
    const bool word = m_kind == kHostWord;
    try {
        for (int32_t index = 1; index <= m_commandBars->Count(); ++index) {
            addins::ICommandBar* bar = m_commandBars->Item(index);
            const std::u16string name = bar->Name();
            if (name.find(u"Vemra Dravo") == std::u16string::npos)
                continue;
            if (name != kToolbarName) {
                // An earlier version's bar: its controls and the bar go.
                try {
                    bar->SetVisible(true);
                    addins::ICommandBarControls* controls = bar->Controls();
                    // Deleting shifts the following controls down by one, so the loop runs from
                    // the last to the first.
                    for (int32_t k = controls->Count(); k >= 1; --k)
                        controls->Item(k)->Delete(false);
                    bar->Delete();
                    // The next bar has moved into this position, and without the step back the
                    // loop would pass over it. When Delete() throws, the index stays and the loop
                    // moves on to the next bar.
                    --index;
                } catch (const AutomationError&) {
                }
                continue;
            }
            m_bars.toolbar = bar;
            bar->SetVisible(true);
            addins::ICommandBarControls* controls = bar->Controls();
            const int32_t count = controls->Count();
            // In an existing toolbar the buttons are known by position alone: first QUIR, second
            // ZID. Missing ones stay null, which ConnectSink() accepts.
            m_bars.quirButton = count >= 1 ? controls->Item(1) : nullptr;
            m_bars.zidButton = count >= 2 ? controls->Item(2) : nullptr;
            if (m_bars.quirButton)
                m_bars.quirButton->SetTooltipText(m_labels.convertToQuir);
            if (m_bars.zidButton)
                m_bars.zidButton->SetTooltipText(m_labels.convertToZid);
        }
        // A newly made toolbar gets the QUIR button only.
        if (!m_bars.toolbar) {
            m_bars.toolbar = m_commandBars->Add(kToolbarName, 1, false, true);
            m_bars.toolbar->SetVisible(true);
            m_iconsHeld = true;
            addins::ICommandBarControl* button = m_bars.toolbar->Controls()->Add(addins::kControlButton, 0, u"", 0, true);
            m_bars.quirButton = button;
            const std::vector<uint8_t> face = m_language.Icon(204);
            if (!face.empty())
                button->SetPicture(addins::AddInPicture{addins::AddInPicture::kIcon, face});
            button->SetStyle(addins::kStyleIconAndCaption);
            button->SetVisible(true);
            button->SetEnabled(true);
            button->SetTooltipText(m_labels.convertToQuir);
            button->SetTag(u"ToolBarBtnQUIR");
        }
        if (!m_english)
            ConnectSink(1, m_bars.zidButton);
        ConnectSink(2, m_bars.quirButton);

        m_bars.menuBar = m_commandBars->ActiveMenuBar();
        // A menu with this tag may be left from an earlier session; removing it first avoids a
        // second entry.
        while (addins::ICommandBarControl* old = m_bars.menuBar->FindControl(addins::kControlPopup, 0, kMenuTag, false, false))
            old->Delete(false);
        m_bars.popup = m_bars.menuBar->Controls()->Add(addins::kControlPopup, 0, u"", 0, true);
        m_bars.popup->SetCaption(u"Vemra Dravo (&M)");
        m_bars.popup->SetEnabled(true);
        m_bars.popup->SetVisible(true);
        m_bars.popup->SetTag(kMenuTag);
        addins::ICommandBarControls* items = m_bars.popup->Controls();
        // Makes one menu button and returns it, so that the caller can attach a sink. The tag
        // gives it a name that does not depend on the language.
        auto item = [&](const std::u16string& caption, const char16_t* tag, bool group) {
            addins::ICommandBarControl* control = items->Add(addins::kControlButton, 0, u"", 0, true);
            control->SetCaption(caption);
            control->SetEnabled(true);
            control->SetVisible(true);
            if (group)
                control->SetBeginGroup(true);
            control->SetTag(tag);
            return control;
        };
        m_bars.createQuir = item(m_labels.createQuir, u"MenuItemQUIR", false);
        m_bars.preferences = item(m_labels.preferences, u"MenuItemPara", false);
        // Only ConvertWord() uses the output options, so other hosts do not get this item.
        if (word)
            m_bars.outputItem = item(m_labels.output, u"MenuItemOpt", true);
        ConnectSink(4, m_bars.createQuir);
        if (word)
            ConnectSink(5, m_bars.outputItem);
        ConnectSink(6, m_bars.preferences);
    } catch (const AutomationError&) {
        // The host works on without the controls not made.
    }
}

void CConnect::RemoveCommandBars()
{
    try {
        // Sinks are disconnected while their controls still exist; after the deletions below there
        // would be nothing left to call Unadvise() on.
        DisconnectSink(4, m_bars.createQuir);
        if (m_kind == kHostWord)
            DisconnectSink(5, m_bars.outputItem);
        DisconnectSink(6, m_bars.preferences);
        if (!m_english)
            DisconnectSink(1, m_bars.zidButton);
        DisconnectSink(2, m_bars.quirButton);
        if (m_bars.createQuir)
            m_bars.createQuir->Delete(false);
        // Each pointer is cleared right after its control is deleted, so a later call cannot touch
        // a control that is gone.
        m_bars.createQuir = nullptr;
        if (m_kind == kHostWord && m_bars.outputItem)
            m_bars.outputItem->Delete(false);
        m_bars.outputItem = nullptr;
        if (m_bars.preferences)
            m_bars.preferences->Delete(false);
        m_bars.preferences = nullptr;
        if (m_bars.menuBar)
            while (addins::ICommandBarControl* popup = m_bars.menuBar->FindControl(addins::kControlPopup, 0, kMenuTag, false, false))
                popup->Delete(false);
        m_bars.popup = nullptr;
        if (m_bars.quirButton)
            m_bars.quirButton->Delete(false);
        m_bars.quirButton = nullptr;
        if (m_bars.toolbar)
            m_bars.toolbar->Delete();
        m_bars.toolbar = nullptr;
        // The ZID button is not deleted singly; it disappears with its toolbar.
        m_bars.zidButton = nullptr;
    } catch (const AutomationError&) {
    }
}

int32_t CConnect::OnDisconnection(int32_t, void*)
{
    m_language.Free();
    m_estimatorLibrary.Free();
    m_iconsHeld = false;
    // This has to come before m_commandBars is dropped, since it decides whether there are bars to
    // remove.
    if (m_version < 12 && m_commandBars)
        RemoveCommandBars();
    m_commandBars = nullptr;
    SetMessageBoxHandler(nullptr);
    m_site = nullptr;
    return addins::kOk;
}

void CConnect::SinkClicked(int index)
{
    switch (index) {
    case 1:
        ConvertThroughPrinter(kZidPrinter);
        break;
    // The toolbar button (2) and the menu item (4) do the same thing.
    case 2:
    case 4:
        // The printer is looked up at each click, so a changed PrintQUIR setting takes effect
        // without restarting the host.
        ConvertThroughPrinter(QuirButtonPrinter());
        break;
    case 5:
        m_settings.ShowWordOptionSheet(m_ownFolder);
        break;
    case 6:
        m_settings.ShowOfficeParameterSheet(m_ownFolder);
        break;
    default:
        break;
    }
}

}  // namespace officeaddin
