#pragma once
// CConnect, the Office add-in object: connected to Word, Excel or PowerPoint,
// it detects the host and its version, loads the language library, builds
// command bars for hosts before version 12 or hands out the ribbon, and runs
// the conversions of its buttons.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "office-addin/AddinLibrary.h"
#include "office-addin/AddinSettings.h"
#include "office-addin/LanguageLibrary.h"
#include "platform/automation/addins/AddInHost.h"
#include "platform/automation/addins/CommandBars.h"

namespace officeaddin {

namespace addins = platform::automation::addins;

enum HostKind : int32_t { kHostWord = 0, kHostPowerPoint = 1, kHostExcel = 2 };

// The labels of the interface language.
struct Labels {
    std::u16string createQuir, createZid, preferences, output, convertToQuir, convertToZid;
    static Labels For(bool english);
};

// The command bars, buttons and menu items of hosts before version 12.
struct CommandBarSet {
    addins::ICommandBar* toolbar = nullptr;
    addins::ICommandBarControl* zidButton = nullptr;
    addins::ICommandBarControl* quirButton = nullptr;
    addins::ICommandBar* menuBar = nullptr;
    addins::ICommandBarControl* popup = nullptr;
    addins::ICommandBarControl* createQuir = nullptr;
    addins::ICommandBarControl* outputItem = nullptr;
    addins::ICommandBarControl* preferences = nullptr;
};

class CConnect final : public addins::IAddInObject, public addins::IRibbonExtensibility, public addins::IRibbonCallbacks {
public:
    CConnect();
    ~CConnect() override;

    // _IDTExtensibility2
    int32_t OnConnection(const platform::automation::DispatchLite& application, int32_t connectMode, addins::IAddInSite* addInInstance,
                         void* custom) override;
    int32_t OnDisconnection(int32_t removeMode, void* custom) override;
    int32_t OnAddInsUpdate(void*) override { return addins::kOk; }
    int32_t OnStartupComplete(void*) override { return addins::kOk; }
    int32_t OnBeginShutdown(void*) override { return addins::kOk; }
    addins::IRibbonExtensibility* Ribbon() override { return this; }
    addins::IRibbonCallbacks* Callbacks() override { return this; }

    // IRibbonExtensibility
    int32_t GetCustomUI(const std::u16string& ribbonId, std::u16string* out) override;

    // ICallbackInterface
    int32_t OnButtonZid(const addins::RibbonControl& control) override;
    int32_t OnGetImageZid(const addins::RibbonControl& control, addins::AddInPicture* out) override;
    int32_t OnButtonQuiR(const addins::RibbonControl& control) override;
    int32_t OnGetImageQuiR(const addins::RibbonControl& control, addins::AddInPicture* out) override;
    int32_t OnButtonOption(const addins::RibbonControl& control) override;
    int32_t OnGetImageOption(const addins::RibbonControl& control, addins::AddInPicture* out) override;
    int32_t OnButtonSetParams(const addins::RibbonControl& control) override;
    int32_t OnGetImageSetParams(const addins::RibbonControl& control, addins::AddInPicture* out) override;

    // The conversion of every convert button: 1 printed, 0 an unexpected or
    // automation error, -1 panel cancelled, -2 no tray, -3 no usable output,
    // -4 no estimator library, -5 an estimator entry missing.
    int ConvertThroughPrinter(const std::u16string& printer);

    HostKind Kind() const { return m_kind; }
    double Version() const { return m_version; }
    bool English() const { return m_english; }
    const CommandBarSet& Bars() const { return m_bars; }
    AddinSettings& Settings() { return m_settings; }

    // The folder the add-in loads its own libraries from (its own).
    std::string m_ownFolder;
    // How long a direct print's output is waited for: the printer side
    // builds the book after the host handed the job over.
    int outputWaitMs = 300000;
    // How long the per-user print lock is waited for (another job of the
    // user holds it from its settings to its output).
    int printLockWaitMs = 300000;

private:
    class Sink;
    void RemoveLeftovers();
    void BuildCommandBars();
    void RemoveCommandBars();
    void ConnectSink(int index, addins::ICommandBarControl* control);
    void DisconnectSink(int index, addins::ICommandBarControl* control);
    void SinkClicked(int index);
    int32_t Image(int id, addins::AddInPicture* out) const;
    std::u16string Text(int id) const;

    int ConvertPowerPoint(const std::u16string& printer, int isQuir, class ConversionRun& run);
    int ConvertExcel(const std::u16string& printer, int isQuir, class ConversionRun& run);
    int ConvertWord(const std::u16string& printer, int isQuir, class ConversionRun& run);

    int32_t m_cookies[6] = {-1, -1, -1, -1, -1, -1};
    std::unique_ptr<Sink> m_sinks[6];
    platform::automation::DispatchLite m_application;
    addins::IAddInSite* m_site = nullptr;
    addins::ICommandBars* m_commandBars = nullptr;
    CommandBarSet m_bars;
    HostKind m_kind = kHostWord;
    double m_version = 0;
    bool m_iconsHeld = false;
    LoadedLibrary m_estimatorLibrary;
    AddinSettings m_settings;
    bool m_english = false;
    LanguageLibrary m_language;
    Labels m_labels;
};

// Job ids of the add-in's conversions: 10000-19999 from one generator,
// never one that a conversion of this process holds or the job settings
// file names as the last job's.
int32_t DrawJobId(const std::set<int32_t>& inUse, int32_t lastJobId);

}  // namespace officeaddin
