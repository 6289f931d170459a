// The WPS add-ins: the button on "Standard", its removal, and the print of
// the active document to the QUIR printer.
#include "wps-addins/WpsAddin.h"

#include "LangIcons.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"

namespace wpsaddin {

namespace {

using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::DispatchLite;

// Puts one button on the host's "Standard" bar at connection, prints the active document when it
// is clicked, and takes the button away at shutdown or disconnection. The site pointer stored by
// OnConnection is the way to both the command bars and the message boxes, so it must stay set
// until the last message can be shown. Host calls report failure by AutomationError, which the
// entry points catch and turn into a message in the current language. The host itself is told kOk
// in either case.
constexpr WpsTexts kChinese = {kChineseCaption,
                               u"初始化Vemra Dravo ZID/X 转换插件出错!",
                               u"枚举释放Vemra Dravo ZID/X 转换插件出错!",
                               u"释放Vemra Dravo ZID/X 转换插件出错1!",
                               u"释放Vemra Dravo ZID/X 转换插件出错!",
                               u"调用 Korrind QUIR Converter 打印机失败! "};
// Entries are positional and follow the fields of WpsTexts, as in the Chinese set. The captions
// come from the shared constants because RemoveButtons searches for those same texts.
constexpr WpsTexts kEnglish = {kEnglishCaption,
                               u"Initialization Vemra Dravo ZID/X conversion plug-in error!",
                               u"Enumeration release Vemra Dravo ZID/X conversion plug-in error!",
                               u"Release Vemra Dravo ZID/X conversion plug-in error1!",
                               u"Release Vemra Dravo ZID/X conversion plug-in error!",
                               u"Call Korrind QUIR Converter printer failure! "};

// Every add-in's message boxes carry this title.
constexpr char16_t kTitle[] = u"Vemra Dravo";

// Holds the place of an optional argument, so that the ones after it keep their positions.
AutoArg Omitted()
{
    return AutoArg{AutoVariant::MissingArgument()};
}

// The button's face: the second picture of the add-in's image list.
addins::AddInPicture ButtonPicture()
{
    addins::AddInPicture picture;
    // If no icon has this id, the picture's data stays empty.
    for (int k = 0; k < kLangIconCount; ++k)
        if (kLangIcons[k].id == 204)
            picture.png.assign(kLangIcons[k].png, kLangIcons[k].png + kLangIcons[k].size);
    return picture;
}

}  // namespace

// The match is exact: a missing file or entry falls back to "CHS" and gives Chinese, while "ENU"
// or any other value gives English.
bool IsChineseUI()
{
    // The folder is joined without a separator, so GetAppDataDir must end in a slash.
    const std::u16string value =
        GetProfileText(GetAppDataDir() + u"Sysdata/SysParam.ini", u"LanguageVersion", u"Language", u"CHS", 4);
    return value == u"CHS";
}

const WpsTexts& TextsFor(bool chinese)
{
    return chinese ? kChinese : kEnglish;
}

WpsConnect::~WpsConnect() = default;

// Without a site there is nowhere to show the text and the call does nothing.
void WpsConnect::Message(const char16_t* text) const
{
    if (m_site)
        m_site->MessageBox(kTitle, text);
}

int32_t WpsConnect::OnConnection(const DispatchLite& application, int32_t, addins::IAddInSite* addInInstance, void*)
{
    // Both are stored before the first call that can fail: the handler below needs the site for
    // its message, and a later click needs the application.
    m_application = application;
    m_site = addInInstance;
    try {
        addins::ICommandBars* bars = m_site ? m_site->CommandBars() : nullptr;
        if (bars == nullptr)
            return addins::kOk;
        // Cleared first, so that connecting again can't keep a bar from an earlier connection.
        m_standard = nullptr;
        // Bars are counted from 1. Should two carry the name, the last one is taken.
        for (int32_t k = 1; k <= bars->Count(); ++k)
            if (bars->Item(k)->Name() == u"Standard")
                m_standard = bars->Item(k);
        if (m_standard == nullptr)
            return addins::kOk;
        const WpsTexts& texts = TextsFor(IsChineseUI());
        m_button = m_standard->Controls()->Add(addins::kControlButton, 0, u"", 0, false);
        m_button->SetCaption(texts.caption);
        m_button->SetTooltipText(texts.caption);
        m_button->SetPicture(ButtonPicture());
        // Subscribing comes last, so an error while the caption or picture is set leaves this
        // object unsubscribed.
        m_cookie = m_button->Advise(this);
    } catch (const AutomationError&) {
        // The language is read again here because the texts chosen inside the try are out of
        // scope.
        Message(TextsFor(IsChineseUI()).connectError);
    }
    return addins::kOk;
}

// Looks the bar up afresh and searches by both captions, since a button may have been added while
// the other language was set. It catches no AutomationError: each caller shows its own message.
void WpsConnect::RemoveButtons()
{
    addins::ICommandBars* bars = m_site ? m_site->CommandBars() : nullptr;
    addins::ICommandBar* standard = nullptr;
    if (bars)
        for (int32_t k = 1; k <= bars->Count(); ++k)
            if (bars->Item(k)->Name() == u"Standard")
                standard = bars->Item(k);
    if (standard == nullptr)
        return;
    addins::ICommandBarControls* controls = standard->Controls();
    const int32_t count = controls->Count();
    // The count is taken before any deletion and only bounds the passes; each pass deletes at most
    // one button of each caption. With Chinese, "Keep me", Chinese and English on the bar the
    // count is 4: the first pass removes one Chinese and the English button, the second the other
    // Chinese one, and the last two find nothing.
    for (int32_t k = 0; k < count; ++k) {
        for (const char16_t* caption : {kChineseCaption, kEnglishCaption})
            if (addins::ICommandBarControl* button = controls->ItemByCaption(caption)) {
                // The own button is forgotten before Delete, so that m_button does not point at a
                // deleted control.
                if (button == m_button) {
                    m_button = nullptr;
                    m_cookie = -1;
                }
                button->Delete(false);
            }
    }
}

int32_t WpsConnect::OnDisconnection(int32_t, void*)
{
    try {
        RemoveButtons();
        m_application = DispatchLite();
    } catch (const AutomationError&) {
        Message(TextsFor(IsChineseUI()).disconnectError);
    }
    // Must come after the handler above, because Message shows nothing once the site is null.
    m_site = nullptr;
    return addins::kOk;
}

// Keeps the site and the application, so OnDisconnection can still follow; its second removal then
// finds no button.
int32_t WpsConnect::OnBeginShutdown(void*)
{
    try {
        RemoveButtons();
    } catch (const AutomationError&) {
        Message(TextsFor(IsChineseUI()).shutdownError);
    }
    return addins::kOk;
}

void WpsConnect::Click(addins::ICommandBarControl*, bool*)
{
    PrintActiveDocument();
}

// Each host follows the same path: read the active printer, print to the QUIR printer, write the
// old name back. What differs is the object that holds the printer and whether PrintOut can name
// one.
void WpsConnect::PrintActiveDocument()
{
    // An error shows the message; the printer is then not set back.
    try {
        switch (m_host) {
        case WpsHost::Spreadsheet: {
            const std::u16string saved = m_application.Get(31, "ActivePrinter").AsString("ActivePrinter");
            // The print goes to the sheet, not to the workbook it was reached through.
            const DispatchLite printed = m_application.GetObject(18, "ActiveWorkbook").GetObject(40, "ActiveSheet");
            // Arguments count by position, as in Excel's PrintOut: the third is one copy, the
            // fifth the printer, the seventh collation. The printer travels with the call, so it
            // is not set beforehand.
            std::vector<AutoArg> args = {Omitted(), Omitted(), AutoArg{AutoVariant(int32_t(1))}, Omitted(),
                                         AutoArg{AutoVariant(kQuirPrinter)}, Omitted(), AutoArg{AutoVariant(true)},
                                         Omitted()};
            printed.Call(18, "PrintOut", args);
            m_application.Put(32, "ActivePrinter", AutoVariant(saved));
            break;
        }
        case WpsHost::Presentation: {
            const DispatchLite show = m_application.GetObject(19, "ActivePresentation");
            const DispatchLite options = show.GetObject(33, "PrintOptions");
            options.Put(25, "NumberOfCopies", AutoVariant(int32_t(1)));
            options.Put(19, "PrintInBackground", AutoVariant(true));
            options.Put(29, "FitToPage", AutoVariant(true));
            options.Put(21, "FrameSlides", AutoVariant(false));
            options.Put(23, "PrintHiddenSlides", AutoVariant(false));
            // Must be read before the next line overwrites it. Here the printer belongs to the
            // print options, not to the application.
            const std::u16string saved = options.Get(39, "ActivePrinter").AsString("ActivePrinter");
            options.Put(40, "ActivePrinter", AutoVariant(kQuirPrinter));
            show.Call(34, "PrintOut",
                      {AutoVariant(int32_t(-1)), AutoVariant(int32_t(-1)), AutoVariant(u""), AutoVariant(int32_t(0)),
                       AutoVariant(true), AutoVariant(int32_t(0)), AutoVariant(int32_t(0)), AutoVariant(int32_t(0))});
            options.Put(40, "ActivePrinter", AutoVariant(saved));
            break;
        }
        case WpsHost::Writer: {
            const std::u16string saved = m_application.Get(42, "ActivePrinter").AsString("ActivePrinter");
            m_application.Put(43, "ActivePrinter", AutoVariant(kQuirPrinter));
            std::vector<AutoArg> args;
            // All 23 positions are filled, none omitted. Type matters as well as order: the 4th,
            // 9th and 13th are the text "0", not the number, and the 12th is a boolean.
            const AutoVariant values[] = {int32_t(0), int32_t(0), int32_t(0), u"0",   int32_t(0), int32_t(0),
                                          int32_t(0), int32_t(1), u"0",       int32_t(0), int32_t(0), true,
                                          u"0",       u"",        int32_t(0), int32_t(1), int32_t(1), int32_t(0),
                                          int32_t(0), int32_t(0), int32_t(0), int32_t(0), int32_t(0)};
            for (const AutoVariant& value : values)
                args.push_back(AutoArg{value});
            m_application.Call(41, "PrintOut", args);
            m_application.Put(43, "ActivePrinter", AutoVariant(saved));
            break;
        }
        }
    } catch (const AutomationError&) {
        Message(TextsFor(IsChineseUI()).printError);
    }
}

}  // namespace wpsaddin
