// The security dialog's OK rules.
#include "SecurityRules.h"

namespace {

// Returns 0 for an acceptable password, which the caller takes as leave to go on.
int PasswordMessage(PasswordCheck check, int tooShort, int tooLong)
{
    switch (check) {
    case PasswordCheck::TooShort:
        return tooShort;
    case PasswordCheck::TooLong:
        return tooLong;
    case PasswordCheck::BadCharacter:
        return 548;
    case PasswordCheck::Ok:
        break;
    }
    return 0;
}

}  // namespace

// Checks the administrator password before the user password and stops at the first failure. The
// settings are filled in and ok is set at the very end, so an early return carries no usable
// settings.
SecurityCollectResult CollectSecuritySettings(const SecurityDialogInput& input, const SecuritySettings& loaded,
                                              const SecurityPrompt& prompt)
{
    SecurityCollectResult r;
    auto confirm = [&](int message, const std::u16string& password, SecurityFocus focus) {
        // A missing prompt counts as an empty answer, which cancels: the result then has ok false
        // and message 0, as the length check just before left it.
        std::u16string answer = prompt ? prompt(message) : std::u16string();
        if (answer.empty())
            return false;
        if (answer != password) {
            r.message = 202;
            r.focus = focus;
            return false;
        }
        return true;
    };

    const std::u16string admin = input.adminChecked ? input.adminText : std::u16string();
    if (input.adminChecked) {
        if ((r.message = PasswordMessage(CheckSecurityPassword(admin), 189, 268)) != 0)
            return r;
        // An unchanged administrator password isn't asked for again.
        if (admin != loaded.adminPassword && !confirm(188, admin, SecurityFocus::Admin))
            return r;
    }
    const std::u16string user = input.userChecked ? input.userText : std::u16string();
    if (input.userChecked) {
        if ((r.message = PasswordMessage(CheckSecurityPassword(user), 269, 270)) != 0)
            return r;
        if (user == admin) {
            r.message = 271;
            return r;
        }
    }
    // Changing a permission asks for the user password again even if the password itself is the
    // same.
    const bool permissionsChanged = input.allowPrint != loaded.allowPrint || input.allowEdit != loaded.allowEdit ||
                                    input.allowExport != loaded.allowExport;
    if (input.userChecked && (user != loaded.userPassword || permissionsChanged) &&
        !confirm(187, user, SecurityFocus::User))
        return r;
    r.settings = {user, admin, input.allowPrint, input.allowEdit, input.allowExport};
    r.ok = true;
    return r;
}
