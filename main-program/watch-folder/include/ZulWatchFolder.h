#pragma once
// libZulWatchFolder.so: the watched-folder service of the batch page, loaded
// by the main program with dlopen from its own folder.
//
// Each watched folder is watched with its whole tree (inotify, links not
// followed); folders made or moved in later are watched as well. Events go
// to the one callback on the service's own thread, never two at once:
//   action 1  a file was closed after writing or moved into the tree (path)
//   action 2  a file was deleted or moved out of the tree (path)
//   action 4  a file moved inside the tree (path: old name, second: new name)
// Files that lie in a folder when it comes to be watched are not reported;
// those of a folder made or moved in later are (action 1). When the kernel's
// event queue overflows, the trees are listed again and the difference to
// what the service knew is reported as actions 1 and 2.
//
// Paths are zero-terminated UTF-16 with '/'; names that are not UTF-8 are
// not reported. Every entry is a plain C call and answers 0 on success.
#include <cstdint>

#include "platform/Export.h"

// path, second path (null unless action 4), action; the answer is ignored.
using DirectoryWatchCallBack = uint8_t (*)(const char16_t* path, const char16_t* second, int action);

// Starts the service's thread; -1 when inotify cannot be had. A second call does nothing.
DRAVO_EXPORT int WatchFolderInit();
// Ends every watch and the thread; the callback is not called after it returns.
DRAVO_EXPORT int WatchFolderDestroy();
DRAVO_EXPORT int SetDirectoryWatchCallBack(DirectoryWatchCallBack callback);
// -1 for a null path, one that is no folder (or a link), or before WatchFolderInit.
DRAVO_EXPORT int BeginWatch(const char16_t* folder);
DRAVO_EXPORT int EndWatch(const char16_t* folder);
