#pragma once
// The rules of the security setup sheet: the page of the older ZID container,
// the QUIR page, the password confirmation and the random administrator
// password. The pages work on a ControlHost; confirmations go through a
// callback that the binding answers with the confirmation dialog.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "ControlHost.h"

namespace dravoui {

enum SecurityIds : int {
    kTemplateZidPage = 271,
    kTemplateConfirm = 272,
    kTemplateQuirPage = 273,
    kIdUserSet = 1532,
    kIdUserPassword = 1443,
    kIdAdminSet = 1533,
    kIdAdminPassword = 1444,
    kIdPerm1 = 1534,
    kIdPerm2 = 1535,
    kIdPerm3 = 1554,
    kIdPerm4 = 1555,
    kIdRandom = 1536,
    kIdRandomPerm3 = 1556,
    kIdRandomPerm4 = 1557,
    kIdQuirUserSet = 1558,
    kIdQuirAdminSet = 1559,
    kIdQuirPerm1 = 1554,
    kIdQuirPerm2345 = 1560,
    kIdQuirPerm7 = 11028,
    kIdQuirHidden = 11140,
    kIdConfirmPrompt = 1536,
    kIdConfirmText = 1443,
    kStrSheetCaption = 50,
};

// Passwords that pass a page's check have 6 to 24 characters.
inline constexpr std::size_t kMinPassword = 6;
inline constexpr std::size_t kMaxPassword = 24;
inline constexpr std::size_t kRandomPasswordLength = 24;
inline constexpr int kRandomSymbols = 74;  // '0' .. 'y'

// 24 symbols from '0' to 'y' drawn from the system's random source with
// rejection sampling; nullopt when the source fails.
std::optional<std::u16string> RandomAdministratorPassword();

// Characters (code points) of a text.
std::size_t CharacterCount(const std::u16string& text);

// Confirmation: kind 0 user, 1 administrator; QUIR prompts or older ones.
// Answers true when the confirmation dialog ended with OK.
using ConfirmPassword = std::function<bool(int kind, bool quirPrompts, const std::u16string& expected)>;

struct ZidValues {
    std::u16string user, admin;
    std::array<int, 4> perms{};
    int random = 0;
};
struct QuirValues {
    std::u16string user, admin;
    std::array<int, 8> perms{};
};

class ZidSecurityPage
{
public:
    explicit ZidSecurityPage(ZidValues values) : m_values(std::move(values)) {}
    void Init(ControlHost& host);
    void Clicked(ControlHost& host, int id);
    void TextChanged(int id);
    bool Check(ControlHost& host, const ConfirmPassword& confirm);
    const ZidValues& Values() const { return m_values; }

private:
    ZidValues m_values;
    bool m_userChanged = false, m_adminChanged = false, m_randomChanged = false;
};

class QuirSecurityPage
{
public:
    explicit QuirSecurityPage(QuirValues values) : m_values(std::move(values)) {}
    void Init(ControlHost& host);
    void Clicked(ControlHost& host, int id);
    void TextChanged(int id);
    bool Check(ControlHost& host, const ConfirmPassword& confirm);
    const QuirValues& Values() const { return m_values; }

private:
    QuirValues m_values;
    bool m_changed = false, m_adminChanged = false, m_userChanged = false;
};

// The password confirmation dialog.
class PasswordConfirm
{
public:
    void SetZIDPassword(int kind, const std::u16string& expected);
    void SetQUIRPassword(int kind, const std::u16string& expected);
    void Init(ControlHost& host);
    // True when the typed text equals the expected password (then end with OK).
    bool Ok(ControlHost& host);
    const std::u16string& Prompt() const { return m_prompt; }

private:
    std::u16string m_expected, m_prompt;
};

// The sheet's values and the conversions at its edge (ANSI passwords of at
// most DRAVO_PASSWORD_BUFFER_BYTES bytes, terminator included).
std::u16string PasswordFromAnsi(const char* text);
// Copies the password into a buffer of DRAVO_PASSWORD_BUFFER_BYTES bytes, cut
// at a character boundary; a null buffer is skipped.
void PasswordToAnsi(const std::u16string& password, char* buffer);

}  // namespace dravoui
