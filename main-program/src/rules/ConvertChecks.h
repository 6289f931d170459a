#pragma once
// The convert page's checks before a job is queued and its rules for dropped
// files, without windows. The page shows the message (the path, one blank
// and the message text) and asks the one question itself.
#include <string>

// Longest path the job records hold (260 units with the terminator).
inline constexpr std::size_t kMaxPagePath = 259;

// A path the job records can hold: at most 259 characters and 259 bytes in
// the ANSI code page. Longer paths are refused (message 12), never cut.
bool FitsJobRecord(const std::u16string& path);
bool HasQuirExtension(const std::u16string& path);
// The target with ".quir" appended unless it has that extension.
std::u16string WithQuirExtension(const std::u16string& target);

struct ConvertCheck {
    int message = 0;       // 0: accepted (or ask first)
    std::u16string path;   // shown before the message
    bool askReplace = false;  // the target exists and is free: message 47 asks
    std::u16string target;    // the target as queued (".quir" appended)
};

// The checks in their order: the source exists (39) and is supported (11),
// a cover exists (39), every path fits the records (12), the target's folder
// exists (44), an existing target is free (45, else the question 47), a new
// target can be created (99).
ConvertCheck CheckConvertJob(const std::u16string& source, const std::u16string& target, const std::u16string& cover);

enum class ConvertField { None, Source, Target, Cover };
// The text field under a point of the page (the fields' rectangles).
ConvertField ConvertFieldAt(int x, int y);
// A dropped path counts when it is absolute ("/", "\" or a letter and ":").
bool IsAbsoluteDropPath(const std::u16string& path);

struct DropOutcome {
    bool take = false;  // the field takes the path
    int message = 0;    // 11: refused with a message; 0 and !take: ignored
};
DropOutcome DropOnField(ConvertField field, const std::u16string& path);
