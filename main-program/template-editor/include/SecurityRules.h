#pragma once
// The checks of the security dialog's OK, without a window: the passwords'
// length and characters, the confirmations asked and what the file gets.
#include <functional>
#include <string>

#include "settings/SecurityFile.h"

struct SecurityDialogInput {
    bool adminChecked = false;
    std::u16string adminText;
    bool userChecked = false;
    std::u16string userText;
    bool allowPrint = false;
    bool allowEdit = false;
    bool allowExport = false;
};

enum class SecurityFocus { None, Admin, User };

struct SecurityCollectResult {
    bool ok = false;
    int message = 0;  // the warning shown, 0 none
    SecurityFocus focus = SecurityFocus::None;
    SecuritySettings settings;
};

// Asks the password prompt of message n; the empty text when cancelled.
using SecurityPrompt = std::function<std::u16string(int message)>;

// The rules of the dialog's OK: false keeps the dialog open (with the warning
// of `message`, none after a cancelled prompt). A changed administrator
// password is confirmed with message 188; a user password is confirmed with
// message 187 when it or a permission changed.
SecurityCollectResult CollectSecuritySettings(const SecurityDialogInput& input, const SecuritySettings& loaded,
                                              const SecurityPrompt& prompt);
