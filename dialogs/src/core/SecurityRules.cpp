/*
 * Holds the password and permission rules of two security pages, the confirmation prompt, and the
 * conversions between UTF-16 passwords and a caller's ANSI buffer. Each page works on the values
 * it was built with: Init puts them into the controls, Clicked and TextChanged keep dependent
 * controls in step and record what was touched, and Check reads the controls back. Check applies
 * the rules first, then asks for confirmation of touched passwords and writes the values last, so
 * a false result leaves them as they were. Init has to run before Check, because it fills the
 * controls and clears the change flags.
 */
#include "SecurityRules.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

#include "Helpers.h"
#include "platform/CodePage.h"
#include "Strings.h"
#include "dravoui/DravoUITypes.h"

namespace dravoui {

namespace {

enum SecurityStrings : int {
    kStrConfirmUserQuir = 52,
    kStrConfirmAdminQuir = 53,
    kStrQuirAdminShort = 54,
    kStrZidBothLength = 71,
    kStrZidUserShort = 72,
    kStrZidAdminShort = 73,
    kStrConfirmUserZid = 76,
    kStrConfirmAdminZid = 79,
    kStrMismatch = 83,
    kStrZidUserLong = 84,
    kStrZidAdminLong = 85,
    kStrRandomQuestion = 88,
    kStrZidSame = 89,
    kStrNotStorable = 142,
    kStrQuirAdminLong = 148,
    kStrQuirUserShort = 149,
    kStrQuirUserLong = 150,
    kStrQuirSame = 151,
    kStrQuirBadChar = 57650,
};

// The result is false in every case, so a check can end with "return Warn(...)" and report and
// fail in one step.
bool Warn(ControlHost& host, int id)
{
    host.MessageBox(kProductCaption, Str(id), BoxKind::Warning);
    return false;
}

// Accepts 0x21 to 0x7E, so a space (0x20) fails, and so does either half of a surrogate pair.
// Empty text passes; the QUIR check has already tested the length when it calls this.
bool PrintableAscii(const std::u16string& text)
{
    for (char16_t c : text)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

}  // namespace

std::size_t CharacterCount(const std::u16string& text)
{
    // Low surrogates are left out of the count, so a pair counts once: "ab" followed by one pair
    // is four units but three characters.
    std::size_t n = 0;
    for (char16_t c : text)
        if (c < 0xDC00 || c > 0xDFFF)
            ++n;
    return n;
}

std::optional<std::u16string> RandomAdministratorPassword()
{
    // 222 = 3 * 74: bytes at or above it are drawn again, so every symbol is
    // equally likely.
    constexpr unsigned kLimit = 3u * kRandomSymbols;
    std::u16string out;
    unsigned char pool[64];
    while (out.size() < kRandomPasswordLength) {
        ssize_t got = ::getrandom(pool, sizeof pool, 0);
        if (got < 0) {
            // A call interrupted by a signal is repeated. Another error gives up the whole
            // password, so a shorter one is never returned.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // The system may deliver fewer than 64 bytes, so only the first `got` are used and the
        // outer loop fetches more while symbols are missing. Byte 221 gives 221 % 74 = 73, which
        // is 'y'; byte 222 is skipped.
        for (ssize_t i = 0; i < got && out.size() < kRandomPasswordLength; ++i)
            if (pool[i] < kLimit)
                out += static_cast<char16_t>(u'0' + pool[i] % kRandomSymbols);
    }
    return out;
}

std::u16string PasswordFromAnsi(const char* text)
{
    if (!text)
        return {};
    // The bound keeps the read inside the buffer even when no terminator is present. A text that
    // does not convert becomes an empty password.
    std::size_t n = ::strnlen(text, DRAVO_PASSWORD_BUFFER_BYTES - 1);
    std::u16string value = platform::AnsiToUtf16(std::string_view(text, n)).value_or(u"");
    // A cut in the middle of a double-byte character leaves a replacement mark.
    while (!value.empty() && value.back() == u'\uFFFD' && n == DRAVO_PASSWORD_BUFFER_BYTES - 1)
        value.pop_back();
    return value;
}

void PasswordToAnsi(const std::u16string& password, char* buffer)
{
    if (!buffer)
        return;
    std::u16string text = password;
    std::string ansi;
    // Drops one character at a time until the ANSI form leaves room for the terminator. Removing a
    // low surrogate exposes its high half, which then goes too. A failed conversion counts as
    // empty, which ends the loop and stores just the terminator.
    for (;;) {
        ansi = UnicodeToAnsi(text).value_or(std::string());
        if (ansi.size() < DRAVO_PASSWORD_BUFFER_BYTES)
            break;
        text.pop_back();
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.pop_back();
    }
    std::memcpy(buffer, ansi.data(), ansi.size());
    buffer[ansi.size()] = 0;
}

// ---- older page ----

void ZidSecurityPage::Init(ControlHost& host)
{
    const bool hasUser = !m_values.user.empty();
    const bool hasAdmin = !m_values.admin.empty();
    // Random mode takes precedence over a stored administrator password. After a successful random
    // check both are set; the page then shows a blank password field and locks the administrator
    // box.
    const bool random = m_values.random != 0;
    host.SetCheck(kIdUserSet, hasUser);
    host.Enable(kIdUserPassword, hasUser);
    host.SetText(kIdUserPassword, hasUser ? m_values.user : u"");
    host.Enable(kIdRandom, !hasAdmin || random);
    host.Enable(kIdAdminSet, hasAdmin || !random);
    host.Enable(kIdRandomPerm3, random);
    host.Enable(kIdRandomPerm4, random);
    const int adminControls[] = {kIdAdminPassword, kIdPerm1, kIdPerm2, kIdPerm3, kIdPerm4};
    if (random) {
        host.SetCheck(kIdRandom, true);
        host.Enable(kIdAdminSet, false);
        for (int id : adminControls)
            host.Enable(id, false);
        // Random mode uses slots 2 and 3 of the same array as the normal permissions, matching
        // what Check writes.
        host.SetCheck(kIdRandomPerm3, m_values.perms[2] != 0);
        host.SetCheck(kIdRandomPerm4, m_values.perms[3] != 0);
        host.SetText(kIdAdminPassword, u"");
    } else {
        host.SetCheck(kIdAdminSet, hasAdmin);
        for (int id : adminControls)
            host.Enable(id, hasAdmin);
        if (hasAdmin) {
            host.Enable(kIdRandom, false);
            host.SetText(kIdAdminPassword, m_values.admin);
            host.SetCheck(kIdPerm1, m_values.perms[0] != 0);
            host.SetCheck(kIdPerm2, m_values.perms[1] != 0);
            host.SetCheck(kIdPerm3, m_values.perms[2] != 0);
            host.SetCheck(kIdPerm4, m_values.perms[3] != 0);
        }
    }
    // Cleared last, so that changes reported while the controls are being filled do not count as
    // edits.
    m_userChanged = m_adminChanged = m_randomChanged = false;
}

void ZidSecurityPage::TextChanged(int id)
{
    if (id == kIdUserPassword)
        m_userChanged = true;
    else if (id == kIdAdminPassword)
        m_adminChanged = true;
}

void ZidSecurityPage::Clicked(ControlHost& host, int id)
{
    switch (id) {
    case kIdPerm1: case kIdPerm2: case kIdPerm3: case kIdPerm4:
        // Permissions go with the administrator password on this page, so touching one makes Check
        // ask for that password again.
        m_adminChanged = true;
        break;
    case kIdRandomPerm3: case kIdRandomPerm4:
        m_randomChanged = true;
        break;
    case kIdUserSet: {
        m_userChanged = true;
        bool on = host.GetCheck(kIdUserSet);
        host.Enable(kIdUserPassword, on);
        if (on)
            host.SetFocus(kIdUserPassword);
        else
            host.SetText(kIdUserPassword, u"");
        break;
    }
    case kIdAdminSet: {
        m_adminChanged = true;
        bool on = host.GetCheck(kIdAdminSet);
        for (int c : {kIdAdminPassword, kIdPerm1, kIdPerm2, kIdPerm3, kIdPerm4})
            host.Enable(c, on);
        // The administrator password and the random password exclude each other: while one is
        // ticked, the box of the other is locked. The random case below does the same in reverse.
        host.Enable(kIdRandom, !on);
        if (on) {
            host.SetFocus(kIdAdminPassword);
        } else {
            // The ticks must be cleared as well as disabled, because Check reads the four
            // permission boxes even when no administrator password is set.
            host.SetText(kIdAdminPassword, u"");
            for (int c : {kIdPerm1, kIdPerm2, kIdPerm3, kIdPerm4})
                host.SetCheck(c, false);
        }
        break;
    }
    case kIdRandom: {
        m_randomChanged = true;
        bool on = host.GetCheck(kIdRandom);
        host.Enable(kIdRandomPerm3, on);
        host.Enable(kIdRandomPerm4, on);
        host.Enable(kIdAdminSet, !on);
        if (!on) {
            host.SetCheck(kIdRandomPerm3, false);
            host.SetCheck(kIdRandomPerm4, false);
        }
        break;
    }
    default:
        break;
    }
}

bool ZidSecurityPage::Check(ControlHost& host, const ConfirmPassword& confirm)
{
    const bool user = host.GetCheck(kIdUserSet);
    const bool admin = host.GetCheck(kIdAdminSet);
    const bool random = host.GetCheck(kIdRandom);
    std::u16string userText = user ? host.GetText(kIdUserPassword) : std::u16string();
    if (user) {
        std::size_t n = CharacterCount(userText);
        // With both passwords on, a user password of wrong length gets the message about both. The
        // administrator's length is tested further down and has its own messages.
        if (admin && (n < kMinPassword || n > kMaxPassword))
            return Warn(host, kStrZidBothLength);
        if (n < kMinPassword)
            return Warn(host, kStrZidUserShort);
        if (n > kMaxPassword)
            return Warn(host, kStrZidUserLong);
    }
    std::u16string adminText;
    if (admin) {
        adminText = host.GetText(kIdAdminPassword);
        std::size_t n = CharacterCount(adminText);
        if (n < kMinPassword)
            return Warn(host, kStrZidAdminShort);
        if (n > kMaxPassword)
            return Warn(host, kStrZidAdminLong);
        // Without a user password userText is empty, while adminText has at least six characters
        // here, so the comparison cannot match by accident.
        if (adminText == userText)
            return Warn(host, kStrZidSame);
    }
    // The caller receives the passwords in the ANSI code page: one it cannot
    // hold would come back damaged.
    if ((user && !UnicodeToAnsi(userText)) || (admin && !UnicodeToAnsi(adminText)))
        return Warn(host, kStrNotStorable);
    // The question and the confirmations below come up only for parts touched since Init; an
    // untouched password is not asked for again.
    if (!admin && random && m_randomChanged &&
        host.MessageBox(kProductCaption, Str(kStrRandomQuestion), BoxKind::Question) != kAnswerYes)
        return false;
    if (user && m_userChanged && !confirm(0, false, userText))
        return false;
    if (admin && m_adminChanged && !confirm(1, false, adminText))
        return false;

    // The result is built in a copy, so a failed random draw leaves the page's values intact.
    ZidValues next = m_values;
    next.user = userText;
    // Each check that gets this far in random mode draws a new password, even when no control was
    // touched.
    if (random) {
        auto password = RandomAdministratorPassword();
        if (!password)
            return false;
        next.admin = *password;
        // The first two permissions are off in random mode. With only the first random permission
        // ticked the result is {0, 0, 1, 0}.
        next.perms = {0, 0, host.GetCheck(kIdRandomPerm3) ? 1 : 0, host.GetCheck(kIdRandomPerm4) ? 1 : 0};
        next.random = 1;
    } else {
        next.random = 0;
        next.admin = adminText;
        next.perms = {host.GetCheck(kIdPerm1) ? 1 : 0, host.GetCheck(kIdPerm2) ? 1 : 0,
                      host.GetCheck(kIdPerm3) ? 1 : 0, host.GetCheck(kIdPerm4) ? 1 : 0};
    }
    m_values = next;
    return true;
}

// ---- QUIR page ----

void QuirSecurityPage::Init(ControlHost& host)
{
    const bool hasUser = !m_values.user.empty();
    const bool hasAdmin = !m_values.admin.empty();
    host.SetCheck(kIdQuirUserSet, hasUser);
    host.Enable(kIdUserPassword, hasUser);
    host.SetText(kIdUserPassword, hasUser ? m_values.user : u"");
    host.SetCheck(kIdQuirAdminSet, hasAdmin);
    host.Enable(kIdAdminPassword, hasAdmin);
    host.SetText(kIdAdminPassword, hasAdmin ? m_values.admin : u"");
    host.SetCheck(kIdQuirPerm1, m_values.perms[0] != 0);
    host.SetCheck(kIdQuirPerm2345, m_values.perms[7] != 0);
    host.SetCheck(kIdQuirPerm7, m_values.perms[6] != 0);
    // One box stands for slots 1 to 4 and 7. If slot 1, 2 or 3 is set on entry, the box is ticked
    // and slot 7 is set in the stored values at once; the other slots are brought into line only
    // by Check.
    if (m_values.perms[1] || m_values.perms[2] || m_values.perms[3]) {
        host.SetCheck(kIdQuirPerm2345, true);
        m_values.perms[7] = 1;
    }
    m_changed = m_adminChanged = m_userChanged = false;
    host.Show(kIdQuirHidden, false);
}

void QuirSecurityPage::TextChanged(int id)
{
    if (id == kIdAdminPassword)
        m_changed = m_adminChanged = true;
    else if (id == kIdUserPassword)
        m_changed = m_userChanged = true;
}

void QuirSecurityPage::Clicked(ControlHost& host, int id)
{
    if (id == kIdQuirPerm1 || id == kIdQuirPerm2345 || id == kIdQuirPerm7) {
        // A permission click counts as a user change, so Check asks for the user password again if
        // one is set.
        m_changed = m_userChanged = true;
        return;
    }
    if (id != kIdQuirUserSet && id != kIdQuirAdminSet)
        return;
    int edit = id == kIdQuirUserSet ? kIdUserPassword : kIdAdminPassword;
    bool on = host.GetCheck(id);
    host.Enable(edit, on);
    if (on)
        host.SetFocus(edit);
    else
        host.SetText(edit, u"");
    m_changed = true;
    (id == kIdQuirUserSet ? m_userChanged : m_adminChanged) = true;
}

bool QuirSecurityPage::Check(ControlHost& host, const ConfirmPassword& confirm)
{
    // An untouched page passes without its controls being read, so Values() still holds what Init
    // left there.
    if (!m_changed)
        return true;
    const bool user = host.GetCheck(kIdQuirUserSet);
    const bool admin = host.GetCheck(kIdQuirAdminSet);
    std::u16string adminText = admin ? host.GetText(kIdAdminPassword) : std::u16string();
    if (admin) {
        std::size_t n = CharacterCount(adminText);
        if (n < kMinPassword)
            return Warn(host, kStrQuirAdminShort);
        if (n > kMaxPassword)
            return Warn(host, kStrQuirAdminLong);
        if (!PrintableAscii(adminText))
            return Warn(host, kStrQuirBadChar);
    }
    std::u16string userText = user ? host.GetText(kIdUserPassword) : std::u16string();
    if (user) {
        std::size_t n = CharacterCount(userText);
        if (n < kMinPassword)
            return Warn(host, kStrQuirUserShort);
        if (n > kMaxPassword)
            return Warn(host, kStrQuirUserLong);
        if (!PrintableAscii(userText))
            return Warn(host, kStrQuirBadChar);
        // adminText is empty when no administrator password is set, and a user password that got
        // here has at least six characters, so only two real passwords can be equal.
        if (userText == adminText)
            return Warn(host, kStrQuirSame);
    }
    if (admin && m_adminChanged && !confirm(1, true, adminText))
        return false;
    if (user && m_userChanged && !confirm(0, true, userText))
        return false;
    m_values.admin = adminText;
    m_values.user = userText;
    m_values.perms[0] = host.GetCheck(kIdQuirPerm1) ? 1 : 0;
    int together = host.GetCheck(kIdQuirPerm2345) ? 1 : 0;
    // The shared box is written to all five of its slots. Slot 5 has no control here and keeps the
    // value it came with.
    for (int i : {1, 2, 3, 4, 7})
        m_values.perms[static_cast<std::size_t>(i)] = together;
    m_values.perms[6] = host.GetCheck(kIdQuirPerm7) ? 1 : 0;
    return true;
}

// ---- confirmation ----

void PasswordConfirm::SetZIDPassword(int kind, const std::u16string& expected)
{
    m_expected = expected;
    // Any kind but 0 takes the administrator prompt here, whereas the QUIR variant gives any kind
    // but 1 the user prompt. For 0 and 1 both agree.
    m_prompt = Str(kind == 0 ? kStrConfirmUserZid : kStrConfirmAdminZid);
}

void PasswordConfirm::SetQUIRPassword(int kind, const std::u16string& expected)
{
    m_expected = expected;
    m_prompt = Str(kind == 1 ? kStrConfirmAdminQuir : kStrConfirmUserQuir);
}

// One of the two Set methods has to run first, otherwise the prompt is empty and only empty input
// would match.
void PasswordConfirm::Init(ControlHost& host)
{
    host.SetText(kIdConfirmPrompt, m_prompt);
    host.SetFocus(kIdConfirmText);
}

bool PasswordConfirm::Ok(ControlHost& host)
{
    if (host.GetText(kIdConfirmText) == m_expected)
        return true;
    host.MessageBox(kProductCaption, Str(kStrMismatch), BoxKind::Warning);
    return false;
}

}  // namespace dravoui
