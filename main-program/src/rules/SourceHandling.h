#pragma once
// What becomes of a batch job's source file after the job, and the clean-up
// of old QUIR outputs in the target folders.
//
// A source is never lost: a failed job's source goes to an "error" folder
// (also when the mode deletes sources); a move never replaces a file (a taken
// name becomes name(1).ext, name(2).ext, ...); a move that cannot finish
// leaves the source where it was. The clean-up follows no link and deletes
// regular *.quir files only, one folder level deep.
#include <chrono>
#include <string>
#include <vector>

#include "BatchFolders.h"

enum class SourceOutcome { Kept, Moved, Deleted, Failed };

struct SourceAction
{
    SourceOutcome outcome = SourceOutcome::Kept;
    std::u16string destination;  // the moved file's new path
};

// The destination folder of a mode and result: empty when the source stays
// (or is deleted: mode 1 after success).
std::u16string SourceDestinationFolder(int mode, const std::u16string& moveFolder, int result,
                                       const std::u16string& target);

// Mode and result decide: see SourceDestinationFolder; mode 1 after success deletes.
SourceAction HandleSourceAfterJob(int mode, const std::u16string& moveFolder, int result,
                                  const std::u16string& source, const std::u16string& target);

// Moves `file` into `folder` (created one level deep when its parent exists)
// under its own name or the first free numbered one. Nothing when the file
// already lies in that folder.
SourceAction MoveFileToFolder(const std::u16string& file, const std::u16string& folder);
// Removes a regular file (never a folder); a failure is ignored.
bool DeleteSourceFile(const std::u16string& file);

// Deletes *.quir files at least `days` whole days old (by modification time)
// in the folder and in its immediate subfolders (not hidden, not links).
// Answers the number deleted.
int CleanTargetTree(const std::u16string& folder, int days, std::chrono::system_clock::time_point now);
int CleanFolder(const std::u16string& folder, int days, std::chrono::system_clock::time_point now);
// For each entry in order: a missing target folder ends the clean-up.
int DeleteOlderOutputs(const std::vector<BatchFolderEntry>& entries, bool enabled, int days,
                       std::chrono::system_clock::time_point now);
