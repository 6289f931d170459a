#pragma once
// The batch page's folder pairs (source folder, target folder, template) and
// their storage in ParamTPL/dirtpl.map ([Option] DirectoryCount and
// WatchFolder, [DirTemplate] Directory<i>, Destination<i>, Template<i>).
//
// The list is read by the dispatcher thread (the folder scan) and the
// watched-folder thread while the UI thread changes it, so it is one object
// under one lock; the other threads work on snapshots of it.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

inline constexpr std::size_t kBatchFolderChars = 260;  // with the terminator

enum BatchFolderState : int { kFolderNew = 0, kFolderScanned = 2 };

struct BatchFolderEntry
{
    char16_t SourceFolder[kBatchFolderChars] = {};
    char16_t TargetFolder[kBatchFolderChars] = {};
    char16_t TemplateName[kBatchFolderChars] = {};
    int State = kFolderNew;
    // The number of its list row (the row counter: 1000, 1001, ...): a
    // snapshot's entry finds its entry again by it.
    int RowNumber = 0;
};

// A zero-filled entry with the three texts; false when a text does not fit.
bool MakeBatchFolderEntry(const std::u16string& source, const std::u16string& target, const std::u16string& name,
                          BatchFolderEntry& entry);

class CBatchFolderList
{
public:
    // Appends a pair with the next row number (returned).
    int Append(BatchFolderEntry entry);
    void RemoveAt(std::size_t index);
    void Clear();
    void Replace(std::vector<BatchFolderEntry> entries);
    std::vector<BatchFolderEntry> Snapshot() const;
    std::size_t Size() const;
    // Sets the state of the entry with that row number (nothing when it went).
    void SetState(int rowNumber, int state);

private:
    mutable std::mutex m_lock;
    std::vector<BatchFolderEntry> m_entries;
    int m_nextRow = 1000;
};

// dirtpl.map of the data folder.
std::u16string BatchFolderMapPath();
// The pairs of the map file (state 0) and [Option] WatchFolder; a missing
// file gives an empty list. A pair with a missing or empty source or target
// key, or a text that is not GBK, is left out.
std::vector<BatchFolderEntry> ReadFolderList(const std::u16string& mapPath, bool* watchFlag = nullptr);
// False (nothing written) when the file cannot be opened for writing.
bool SaveFolderList(const std::u16string& mapPath, const std::vector<BatchFolderEntry>& entries);

// Whether two source folders overlap: equal, or one contains the other at a
// folder boundary; letters compared in upper case.
bool FoldersOverlap(std::u16string_view a, std::u16string_view b);

enum class FolderPairCheck {
    Accepted,
    Missing,      // message 581 "Invalid Path!", caption 582
    NotWritable,  // the target, a blank and message 99
    Overlaps,     // message 583
    NotStorable   // the path, a blank and message 581: too long, or not GBK text
};
FolderPairCheck ValidateFolderPair(const std::u16string& source, const std::u16string& target,
                                   const std::u16string& templateName, const std::vector<BatchFolderEntry>& entries);
