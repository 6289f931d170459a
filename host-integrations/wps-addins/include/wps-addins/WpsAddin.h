#pragma once
// The three WPS add-ins (spreadsheet QVETAddIn, presentation QVWppAddIn,
// writer QVWpsAddIn): one button on the host's "Standard" command bar whose
// click prints the active document to "Korrind QUIR Converter" and sets the
// active printer back. Nothing else: no options, no settings, no programs.
//
// The hosts' members are reached at their interface positions (the seven
// IUnknown and IDispatch entries counted), as the dispatch ids of the calls:
//   spreadsheet application: 18 the object printed from (its member 40, whose
//     member 18 prints), 31 and 32 read and set the active printer;
//   presentation application: 19 the active presentation (33 its print
//     options, 34 print); print options 19, 21, 23, 25, 29 set before
//     printing, 39 and 40 read and set the active printer;
//   writer application: 41 print, 42 and 43 read and set the active printer.
// The command bars (spreadsheet 30, presentation 49, writer 32: "Standard"
// by name, its controls, add, count, control by caption, caption, delete,
// the second text and the button's picture) are the host's typed command-bar
// model handed with the add-in instance.
#include <string>

#include "platform/automation/addins/AddInHost.h"
#include "platform/automation/addins/CommandBars.h"

namespace wpsaddin {

namespace addins = platform::automation::addins;

enum class WpsHost { Spreadsheet, Presentation, Writer };

inline constexpr char16_t kChineseCaption[] = u"转换为QUIR";
inline constexpr char16_t kEnglishCaption[] = u"Converted to QUIR";
inline constexpr char16_t kQuirPrinter[] = u"Korrind QUIR Converter";

// Read on every use: the per-user Sysdata/SysParam.ini [LanguageVersion]
// Language (at most 3 characters, default "CHS"); Chinese for "CHS".
bool IsChineseUI();

struct WpsTexts {
    const char16_t* caption;
    const char16_t* connectError;
    const char16_t* removeError;
    const char16_t* shutdownError;
    const char16_t* disconnectError;
    const char16_t* printError;
};
const WpsTexts& TextsFor(bool chinese);

class WpsConnect final : public addins::IAddInObject, private addins::IClickSink {
public:
    explicit WpsConnect(WpsHost host) : m_host(host) {}
    ~WpsConnect() override;

    int32_t OnConnection(const platform::automation::DispatchLite& application, int32_t connectMode,
                         addins::IAddInSite* addInInstance, void* custom) override;
    int32_t OnDisconnection(int32_t removeMode, void* custom) override;
    int32_t OnAddInsUpdate(void*) override { return addins::kOk; }
    int32_t OnStartupComplete(void*) override { return addins::kOk; }
    int32_t OnBeginShutdown(void* custom) override;

    // The button's click: prints the active document.
    void Click(addins::ICommandBarControl* control, bool* cancelDefault) override;
    void PrintActiveDocument();

private:
    void RemoveButtons();
    void Message(const char16_t* text) const;

    WpsHost m_host;
    platform::automation::DispatchLite m_application;
    addins::IAddInSite* m_site = nullptr;
    addins::ICommandBar* m_standard = nullptr;
    addins::ICommandBarControl* m_button = nullptr;
    int32_t m_cookie = -1;
};

}  // namespace wpsaddin
