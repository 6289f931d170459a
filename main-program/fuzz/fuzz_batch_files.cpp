// The batch settings, the folder list and the job history as hostile files:
// BatchConvert.ini's types, clean-up and source-file keys, dirtpl.map's
// folder pairs and BatchJob.ini's job list, read from an unnamed file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "BatchFolders.h"
#include "BatchSettings.h"
#include "JobHistory.h"
#include "platform/TempNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string terminated(text.c_str());
    ReadConvertTypes(terminated.c_str());
    ReadNoConvertTypes(terminated.c_str());
    ReadOlderDays(terminated.c_str());
    int mode = kSourceUnread;
    std::u16string folder;
    ReadSourceFileModeFromText(terminated.c_str(), mode, folder);
    if (mode != kSourceMoveToTarget && mode != kSourceDelete && mode != kSourceKeep && mode != kSourceMoveToFolder)
        __builtin_trap();
    if (mode == kSourceMoveToFolder && folder.empty())
        __builtin_trap();

    // The file readers over the same bytes, through a file without a name.
    const int fd = platform::CreateUnnamedFile("");
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const std::u16string wide(path.begin(), path.end());
        bool watch = false;
        for (const BatchFolderEntry& entry : ReadFolderList(wide, &watch))
            if (entry.SourceFolder[0] == 0 || entry.TargetFolder[0] == 0 || entry.State != kFolderNew)
                __builtin_trap();
        ReadJobHistoryList(wide);
        ReadCleanupSettings(wide);
    }
    ::close(fd);
    return 0;
}
