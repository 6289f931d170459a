#pragma once
// The new-profile dialog (template 11009): the user names a new template and,
// where the caller allows it, picks the template it starts from. It only
// checks and normalises the name; the caller saves the template.
#include <functional>
#include <string>
#include <vector>

#include "ControlHost.h"

namespace dravoui {

enum NewProfileIds : int {
    kTemplateNewProfile = 11009,
    kIdProfileName = 11007,
    kIdProfileBase = 11037,
    kIdProfileHelp = 11051,
    kHelpTopicNewProfile = 7,
    kStrProfileEmpty = 21,
    kStrProfileForbiddenTpl = 23,
    kStrProfileMalformed = 24,
    kStrProfileTooLong = 25,
    kStrProfileTaken = 26,
    kStrProfileForbiddenQuir = 42,
};

inline constexpr int kMaxProfileName = 32;

class CAddNewProfile
{
public:
    // The template names of the dialog's kind, listed afresh at each call
    // (warn: duplicate names are reported); the default scans the folders.
    using NameLister = std::function<std::vector<std::u16string>(bool warn)>;
    CAddNewProfile(bool quir, int quirKind, NameLister lister = {});

    void SetBaseTemplate(const char16_t* name);
    void SetProposedName(const char16_t* name);
    void SetLockBaseTemplate(int flag) { m_bLockBase = flag; }

    void Init(ControlHost& host);
    // True (close with OK) when the name passes; otherwise the reason is shown
    // and the focus goes back to the name.
    bool OnOK(ControlHost& host);
    static void OnHelpButton();

    // Copies into a buffer of 260 units (cut there, zero-terminated); null does nothing.
    void GetNewName(char16_t* buffer) const;
    void GetBaseTemplateName(char16_t* buffer) const;
    const std::u16string& Name() const { return m_strName; }
    const std::u16string& BaseName() const { return m_strBaseName; }

private:
    bool Refuse(ControlHost& host, int stringId);

    bool m_bQuir;
    int m_nQuirKind;
    int m_bLockBase = 0;
    std::u16string m_strBaseTemplate, m_strProposedName, m_strName, m_strBaseName;
    std::vector<std::u16string> m_astrNames;
    NameLister m_lister;
};

// The C runtime's wide-character white space (in a UTF-8 locale).
bool IsWideSpace(char16_t c);

}  // namespace dravoui
