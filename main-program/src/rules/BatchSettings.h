#pragma once
// The batch settings of Sysdata/BatchConvert.ini: the file types the batch
// converts (and those offered but not converted), the clean-up of old QUIR
// outputs and what happens to a source file after its job. Read and written
// with the small INI functions (MainIni.h): texts are GBK, booleans "TRUE" or
// "FALSE" (read as true for "TRUE" or "1" in any case).
//
// The settings dialog's rules (BatchSettingsModel) keep its two type lists,
// the direction of the move button and the selections without a window.
#include <string>
#include <vector>

// What becomes of a source file after its job.
enum SourceFileMode : int {
    kSourceMoveToTarget = 0,  // MovePsFile
    kSourceDelete = 1,        // DeletePsFile
    kSourceKeep = 2,          // KeepFilePos (or none of the others)
    kSourceMoveToFolder = 3,  // MoveToPosition with FolderName
    kSourceUnread = 4         // the page's value before any settings were read: kept in place
};

struct BatchSettings
{
    std::vector<std::u16string> convertTypes;    // "*.pdf", ... in file order
    std::vector<std::u16string> noConvertTypes;
    bool deleteOlder = false;
    int olderDays = 5;                            // 1..30
    int sourceMode = kSourceKeep;
    std::u16string moveFolder;                    // for kSourceMoveToFolder
};

// <data folder>Sysdata/BatchConvert.ini.
std::u16string BatchSettingsPath();
// Copies the installation's default when the per-user file is missing; true
// when the file exists afterwards.
bool EnsureBatchSettingsFile(const std::u16string& path);

// Decoders over a file text read once (null text: every default).
std::vector<std::u16string> ReadConvertTypes(const char* text);
std::vector<std::u16string> ReadNoConvertTypes(const char* text);
// Mode 0, 1 or 3 from the first true of MovePsFile, DeletePsFile and
// MoveToPosition, else 2. MoveToPosition with a FolderName that is empty or
// not GBK text gives 2 (files stay where they are).
void ReadSourceFileModeFromText(const char* text, int& mode, std::u16string& moveFolder);
// FileOlderDay outside 1..30 (or missing) reads as 5.
int ReadOlderDays(const char* text);

// The whole file into `settings`; false (settings untouched) when the file
// is missing even after the copy from the installation.
bool ReadBatchSettingsFile(const std::u16string& path, BatchSettings& settings);
// The page's reading of the source-file mode: nothing changes when the file is missing.
void ReadSourceFileMode(const std::u16string& path, int& mode, std::u16string& moveFolder);
// The clean-up settings; off when the file is missing (it is not copied here).
struct CleanupSettings { bool enabled = false; int days = 5; };
CleanupSettings ReadCleanupSettings(const std::u16string& path);

enum class BatchSettingsWrite { Written, NotOpened, NotStorable };
// Writes every key of the dialog: counts and types (index + 11), the
// clean-up, FolderName (mode 3 only) and the four source-file keys, exactly
// one of them TRUE. A text GBK cannot hold is refused before anything is
// written (NotStorable), so the file never holds "?" for it.
BatchSettingsWrite WriteBatchSettings(const std::u16string& path, const BatchSettings& settings);

// The settings dialog without its window. The list boxes show their types
// sorted; the selections are indexes into those sorted lists.
class BatchSettingsModel
{
public:
    void Load(const BatchSettings& settings);
    const std::vector<std::u16string>& ConvertShown() const { return m_convertShown; }
    const std::vector<std::u16string>& NoConvertShown() const { return m_noConvertShown; }
    // The selection handlers; false when the list is empty (the other list takes the focus).
    bool SelectConvert(int index);
    bool SelectNoConvert(int index);
    bool Direction() const { return m_direction; }  // true: convert -> do not convert
    int ConvertSelection() const { return m_convertSelection; }
    int NoConvertSelection() const { return m_noConvertSelection; }
    // The move button's label: ">>" or "<<".
    const char16_t* MoveLabel() const { return m_direction ? u">>" : u"<<"; }
    // Moves the selected type to the other list; false when nothing moved.
    bool MoveType();
    // The mode chosen in the handling box; modes other than 3 clear the folder.
    void SelectSourceMode(int mode);
    bool FolderEnabled() const { return m_settings.sourceMode == kSourceMoveToFolder; }
    void SetMoveFolder(const std::u16string& folder) { m_settings.moveFolder = folder; }
    void SetDeleteOlder(bool on) { m_settings.deleteOlder = on; }
    void SetOlderDays(int days) { m_settings.olderDays = days < 1 || days > 30 ? 5 : days; }
    // OK: false (message 84, the dialog stays open) when mode 3 has no
    // existing folder or one GBK cannot hold.
    bool CanAccept() const;
    const BatchSettings& Settings() const { return m_settings; }

private:
    BatchSettings m_settings;
    std::vector<std::u16string> m_convertShown, m_noConvertShown;
    bool m_direction = true;
    int m_convertSelection = 0;
    int m_noConvertSelection = 0;
};
