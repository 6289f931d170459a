#pragma once
// The add-in's side of the printer panel library (libPrinterPanel.so in the
// installation's bin/), of the tray (dravo-tray) and of the PostScript route:
// the panel and PostScript calls, the tray's start and its progress records,
// the PostScript job file, Converter.ini and the wait for a printed file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "office-addin/AddinLibrary.h"
#include "platform/MessageChannel.h"

class CZulEstimateEngine;
// The estimator's display record (the job estimator library's).
struct EstimateDisplayRecord;

namespace officeaddin {

// Message boxes of the add-in go to the host (its site); the default writes
// them to standard error.
using MessageBoxHandler = std::function<void(const std::u16string& caption, const std::u16string& text)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const std::u16string& caption, const std::u16string& text);

// The highest version key below HKLM\SOFTWARE\Korrind\Vemra Dravo of the
// machine settings: subkeys that read as a number of at least 0.001,
// compared as text without case; empty when there is none.
std::string FindProductVersionKey();
// InstallInfo InstallDir of that version, ending in '/' (empty stays empty).
std::string GetInstallDir();
// Everything up to and including the last '/', the whole path without one.
std::u16string GetFolderPart(const std::u16string& path);

// The job file ProcessPSFileToX reads: UTF-16LE after FF FE, one element a
// line. Paths and the job parameter are escaped for XML. 1 written, 0 not.
int WritePsJobFile(const std::string& path, const std::u16string& psFile, const std::u16string& outputFile,
                   const std::u16string& jobParameter, const std::u16string& coverPs, const std::u16string& mergePs,
                   int subsetType);
// Converter.ini [ZID Converter] SaveDir and ViewZIDFile, per user.
void WriteSaveDir(const std::u16string& folder);
void WriteViewFlag(int viewFlag);
void WriteJobAndConverterSettings(const std::string& jobFile, const std::u16string& psFile,
                                  const std::u16string& outputFile, const std::u16string& jobParameter,
                                  const std::u16string& coverPs, const std::u16string& mergePs, int viewFlag,
                                  int subsetType);

// Waits, a step at a time, until the file can be opened for writing with no
// one else holding it: 1. 0 after `missingSteps` steps in which the file did
// not exist, or after `lockedSteps` steps in which it stayed locked.
int WaitForFileReleased(const std::string& path, int missingSteps = 180, int lockedSteps = 1800, int stepMs = 1000);

// The tray: a channel of the title "VemDravoTray".
using TrayWindow = std::optional<platform::MessageChannelTarget>;
// Starts bin/dravo-tray of the installation by argument vector, then looks
// for the tray's channel once a second for at most waitSeconds. None (after
// a message box when the start failed) when there is no tray.
TrayWindow StartTray(int waitSeconds = 30);
// One progress record to the tray: kind 2 ended, 3 started, 4 progress or
// error, 5 aborted; percent and flag written only when above 0 / not 0.
bool SendTrayMessage(const TrayWindow& tray, int32_t kind, int32_t jobId, int32_t percent,
                     const std::u16string& firstText, const std::u16string& secondText, const std::u16string& title,
                     const std::u16string& message, int32_t flag);
// The same to the tray found now (none: nothing), percent only 1 to 100.
void SendTrayPercent(int32_t jobId, int32_t kind, const std::u16string& title, const std::u16string& message,
                     int32_t percent);
// The estimator's display callback: its fraction as percent to the tray.
void OnEstimateDisplay(EstimateDisplayRecord* record);
// The percent OnEstimateDisplay sends for a fraction (nullopt: nothing).
std::optional<int32_t> EstimatePercent(float fraction);

// What the printer panel answered.
struct PanelAnswer {
    std::u16string outputPath;
    int viewFlag = 0;
    std::u16string mergePs;
    std::u16string jobParameter;
    int subsetType = 0;
};

class CAssPrint {
public:
    CAssPrint();
    virtual ~CAssPrint();
    CAssPrint(const CAssPrint&) = delete;
    CAssPrint& operator=(const CAssPrint&) = delete;

    // 1 confirmed (the library stays loaded), -2 any other answer, -1 no
    // PopPrinterPanel, else the load's error number.
    int ShowPrinterPanel(const std::u16string& title, int fourth, PanelAnswer& answer, int isQuir);
    // What ProcessPSFileToX returned (0 success); -1 without the entry; the
    // load's error number when the library does not load.
    int ProcessPostScript(const std::u16string& jobFile, const std::u16string& folder, int mode, int pageCount,
                          const std::u16string* wordXml, int32_t jobId, const TrayWindow& tray,
                          CZulEstimateEngine* estimator);
    bool LibraryLoaded() const { return m_library.Loaded(); }

private:
    int Load();
    char16_t m_caption[260];
    LoadedLibrary m_library;
    void* m_process = nullptr;
};

}  // namespace officeaddin
