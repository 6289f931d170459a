/*
 * Lets the user name a new template and accepts the name only after a fixed series of checks. Init
 * gets the existing names from the lister and fills the base list. OnOK then reads the controls,
 * normalises the name and stops at the first failing check, and asks the lister again for the
 * duplicate test. The results stay in the object for the getters, and after a refusal they may
 * hold a rejected name, so read them only once OnOK has returned true.
 */
#include "NewProfileDialog.h"

#include "Help.h"
#include "Strings.h"
#include "TemplateLists.h"
#include "base/WideText.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

namespace {

constexpr std::size_t kNameBufferUnits = 260;

std::vector<std::u16string> ScanNames(bool quir, bool warn)
{
    NameList names, files;
    if (quir)
        ListQuirTemplateNames(names, warn);
    else
        ListTplTemplates(names, files, false);
    return names;
}

void CopyOut(const std::u16string& text, char16_t* buffer)
{
    if (!buffer)
        return;
    // Leaves room for the terminator: of a 300-unit text 259 units are copied and buffer[259]
    // becomes the zero.
    std::size_t n = std::min(text.size(), kNameBufferUnits - 1);
    text.copy(buffer, n);
    buffer[n] = u'\0';
}

bool QuotedName(const std::u16string& name)
{
    // A name that is one single quote also counts, because front and back are then the same unit.
    return !name.empty() && name.front() == u'\'' && name.back() == u'\'';
}

}  // namespace

bool IsWideSpace(char16_t c)
{
    // The no-break spaces U+00A0, U+2007 and U+202F are left out, so they are not trimmed from a
    // name.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

// The default lister captures the parameter by value rather than this, so it stays valid if the
// dialog object is copied.
CAddNewProfile::CAddNewProfile(bool quir, int quirKind, NameLister lister)
    : m_bQuir(quir), m_nQuirKind(quirKind),
      m_lister(lister ? std::move(lister) : NameLister([quir](bool warn) { return ScanNames(quir, warn); }))
{
}

void CAddNewProfile::SetBaseTemplate(const char16_t* name)
{
    if (name)
        m_strBaseTemplate = name;
}

void CAddNewProfile::SetProposedName(const char16_t* name)
{
    if (name)
        m_strProposedName = name;
}

void CAddNewProfile::Init(ControlHost& host)
{
    m_astrNames = m_lister(m_bQuir && m_nQuirKind != 0);
    host.ListClear(kIdProfileBase);
    for (const std::u16string& name : m_astrNames)
        host.ListAppend(kIdProfileBase, name);
    // The last match wins when names differ only in case; without a match -1 is passed on.
    int selected = -1;
    for (std::size_t i = 0; i < m_astrNames.size(); ++i)
        if (CompareNoCase(m_astrNames[i].c_str(), m_strBaseTemplate.c_str()) == 0)
            selected = static_cast<int>(i);
    host.ListSelect(kIdProfileBase, selected);
    host.SetText(kIdProfileName, m_strProposedName);
    // Just the value 1 locks the list; another nonzero flag leaves it enabled.
    if (m_bLockBase == 1)
        host.Enable(kIdProfileBase, false);
}

bool CAddNewProfile::Refuse(ControlHost& host, int stringId)
{
    host.MessageBox(GetTPMMessageBoxTitle(), Str(stringId), BoxKind::Warning);
    host.SetFocus(kIdProfileName);
    return false;
}

bool CAddNewProfile::OnOK(ControlHost& host)
{
    std::u16string name = host.GetText(kIdProfileName);
    int base = host.ListSelection(kIdProfileBase);
    // Without a selection the control's own text is taken. This is stored before the checks, so it
    // is set even when the name is refused.
    m_strBaseName = base >= 0 ? host.ListText(kIdProfileBase, base) : host.GetText(kIdProfileBase);
    // Only a to z are raised; accented and other letters stay as typed.
    for (char16_t& c : name)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    std::size_t end = name.size();
    while (end > 0 && IsWideSpace(name[end - 1]))
        --end;
    std::size_t start = 0;
    while (start < end && IsWideSpace(name[start]))
        ++start;
    m_strName = name.substr(start, end - start);
    if (m_strName.empty())
        return Refuse(host, kStrProfileEmpty);
    if (HasForbiddenNameChars(m_strName, m_bQuir))
        return Refuse(host, m_bQuir ? kStrProfileForbiddenQuir : kStrProfileForbiddenTpl);
    if (QuotedName(m_strName) || (m_bQuir && !CheckNameSlashes(m_strName)))
        return Refuse(host, kStrProfileMalformed);
    // Both calls can rewrite the name, so the quote, slash and empty checks are repeated on the
    // text that will be kept.
    m_strName = TrimLeadingSpaces(NormaliseParentheses(m_strName));
    if (QuotedName(m_strName) || (m_bQuir && !CheckNameSlashes(m_strName)))
        return Refuse(host, kStrProfileMalformed);
    if (m_strName.empty())
        return Refuse(host, kStrProfileMalformed);
    if (WeightedNameLength(m_strName) > kMaxProfileName)
        return Refuse(host, kStrProfileTooLong);
    // Asks for the names again instead of using m_astrNames, so a template added since Init is
    // noticed.
    for (const std::u16string& existing : m_lister(false))
        if (CompareNoCase(existing.c_str(), m_strName.c_str()) == 0)
            return Refuse(host, kStrProfileTaken);
    return true;
}

void CAddNewProfile::OnHelpButton()
{
    if (!OpenHelpTopic(kHelpTopicNewProfile))
        OpenHelpTopic(1);
}

void CAddNewProfile::GetNewName(char16_t* buffer) const { CopyOut(m_strName, buffer); }

void CAddNewProfile::GetBaseTemplateName(char16_t* buffer) const { CopyOut(m_strBaseName, buffer); }

}  // namespace dravoui
