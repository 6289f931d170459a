#pragma once
// The extension's registration in the registry stand-in: the approval value,
// then the entries of its registry script (program ids, the class with its
// module and threading model, the handler of every file kind). The default
// value of a key is named "@".
#include <string>

#include "context-menu/ContextMenuExt.h"

namespace ctxmenu {

inline constexpr char kClassId[] = "{C87AB0B5-E1DC-4FD7-AC8F-32153E0C5CF8}";
inline constexpr char kTypeLibId[] = "{657CE191-41D9-4A89-B94B-DCED6B8AEAE7}";
inline constexpr char kApprovedKey[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";

// kAccessDenied when the approval value cannot be written (nothing else is
// then written); kOk when every entry was written.
HResult RegisterExtension(const std::string& modulePath);
// Removes the entries and the approval value; a failure to remove the value is ignored.
HResult UnregisterExtension();

}  // namespace ctxmenu
