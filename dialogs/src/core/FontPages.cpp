/*
 * Runs two font pages over a shared base: a list that maps document fonts to substitute faces and
 * a list that marks installed fonts as embedded. Init loads the font tables once and
 * UpdateControls fills both lists; user actions then change the settings object behind Fonts()
 * together with the rows, and GetData copies the embedding state into a target. m_astrRowKeys
 * holds the template key behind each mapping row, so rows and keys must be inserted and erased at
 * the same index. Embedding rows are matched by index to m_astrInstalledFonts.
 */
#include "FontPages.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Helpers.h"
#include "Strings.h"
#include "base/WideText.h"
#include "dravoui/DravoUITypes.h"
#include "settings/NameOrder.h"
#include "settings_env/MessageBox.h"

namespace dravoui {

namespace {

constexpr std::size_t kMaxCallerFontNodes = 1u << 20;  // a caller's list that never ends
constexpr std::size_t kMax748Names = 1u << 16;         // more than any 748 name list holds
// Characters kept of each name line; the rest of the line is read and dropped.
constexpr std::size_t kMax748NameUnits = 8;

// The search is case-sensitive: "Arial Bold" is not plain, but "arial bold" would count as plain.
bool HasPlainStyle(const std::u16string& name)
{
    return name.find(u"Bold") == std::u16string::npos && name.find(u"Italic") == std::u16string::npos;
}

// A leading "@" marks the vertical-writing variant of a face; "@SimSun" is shown as "SimSun".
std::u16string WithoutAt(const std::u16string& face)
{
    return !face.empty() && face[0] == u'@' ? face.substr(1) : face;
}

// A node whose key cannot be converted is skipped, and a value that cannot be converted arrives as
// empty text. Skipped nodes count towards the limit too, so a list that loops back on itself still
// ends.
void ForEachCallerNode(const FontNamePair* head, const std::function<void(std::u16string, std::u16string)>& fn)
{
    std::size_t n = 0;
    for (const FontNamePair* p = head; p && n < kMaxCallerFontNodes; p = p->next, ++n) {
        auto key = AnsiToUnicode(p->key);
        if (!key)
            continue;
        fn(std::move(*key), AnsiToUnicode(p->value).value_or(std::u16string()));
    }
}

}  // namespace

void FontPageBase::LoadCallerFullNames(const FontNamePair* list)
{
    ForEachCallerNode(list, [this](std::u16string ps, std::u16string full) {
        // A stored "Foo" survives a later "Foo Light", which is longer. A stored "Foo Bold" gives
        // way even to the longer "Foo Regular", because it is not plain; a name of equal or
        // shorter length replaces the stored one in either case.
        auto it = m_tables.m_mapCallerFullNames.find(ps);
        if (it != m_tables.m_mapCallerFullNames.end() && it->second.size() < full.size() && HasPlainStyle(it->second))
            return;  // the shortest plain name of a family stays
        m_tables.m_mapCallerFullNames[ps] = std::move(full);
    });
}

void FontPageBase::LoadCallerFaceNames(const FontNamePair* list)
{
    ForEachCallerNode(list, [this](std::u16string ps, std::u16string face) {
        if (!face.empty() && face[0] == u'@')
            return;  // a vertical-writing face
        m_tables.m_mapCallerFaceNames[ps] = std::move(face);
    });
}

void FontPageBase::LoadTables()
{
    // Folders and region set beforehand are kept; the system's own are looked up only when none
    // were given.
    if (!m_foldersSet) {
        m_folders = FontTables::DefaultFolders();
        m_region = SystemFontRegion();
    }
    m_tables.LoadFontTables(m_folders, m_region);
}

void FontPageBase::Init(ControlHost& host)
{
    // The tables are read on the first call only; a later Init just refreshes the controls from
    // the current settings.
    if (!m_tablesLoaded) {
        LoadTables();
        m_tablesLoaded = true;
    }
    UpdateControls(host);
}

void FontPageBase::SetUpLists(ControlHost& host)
{
    // Column headers: the binding builds the columns, the texts come from here.
    host.ListClear(kIdFontMapping);
    host.ListClear(kIdFontEmbedding);
}

void FontPageBase::ApplyMapFontDefaults()
{
    TemplateFontSettings* fonts = Fonts();
    if (!fonts)
        return;
    // The map file is searched for in these folders, so they are filled in here if the tables were
    // not loaded before.
    if (!m_foldersSet && m_folders.data.empty())
        m_folders = FontTables::DefaultFolders();
    for (const auto& d : m_tables.MapFontDefaults(m_folders, MapFontFile())) {
        // A substitute already in the template wins over the default. For a new one both maps are
        // written together, one by key and the other by font name.
        if (fonts->SubstituteFonts.count(d.key))
            continue;
        fonts->SubstituteFonts[d.key] = d.substitute;
        fonts->TrueTypeMap[d.fontName] = d.substitute;
    }
}

void FontPageBase::AddMappingRow(std::vector<std::u16string>& names, std::vector<std::u16string>& subs,
                                 const std::u16string& key, const std::u16string& substitute)
{
    std::u16string name = GetDisplayName(key);
    if (name.empty() || name[0] == u' ')
        return;  // the entry stays in the template without a row
    std::size_t at = 0;
    // Finds the place after all names that sort before or equal to this one, so equal names keep
    // their order of arrival. The three vectors take the entry at the same index, which ties each
    // row to its key.
    while (at < names.size() && CompareNames(names[at], name) <= 0)
        ++at;
    names.insert(names.begin() + static_cast<std::ptrdiff_t>(at), name);
    subs.insert(subs.begin() + static_cast<std::ptrdiff_t>(at), substitute);
    m_astrRowKeys.insert(m_astrRowKeys.begin() + static_cast<std::ptrdiff_t>(at), key);
}

void FontPageBase::FillMappingList(ControlHost& host)
{
    std::vector<std::u16string> names, subs;
    m_astrRowKeys.clear();
    if (TemplateFontSettings* fonts = Fonts()) {
        // The step sits in the body because erase already returns the next entry; advancing again
        // after an erase would skip one.
        for (auto it = fonts->SubstituteFonts.begin(); it != fonts->SubstituteFonts.end();) {
            // A CID font the installation does not list leaves the template;
            // without AdmFont.ini nothing is known, so nothing is dropped.
            if (m_tables.m_admFontsRead && GetTypeSuffix(it->first) == u"(CID)" &&
                std::find(m_tables.m_astrCidFonts.begin(), m_tables.m_astrCidFonts.end(), it->first) ==
                    m_tables.m_astrCidFonts.end()) {
                it = fonts->SubstituteFonts.erase(it);
                continue;
            }
            AddMappingRow(names, subs, it->first, it->second);
            ++it;
        }
    }
    host.ListClear(kIdFontMapping);
    // The names were sorted while being collected, so row i of the box belongs to entry i of
    // m_astrRowKeys.
    for (std::size_t i = 0; i < names.size(); ++i) {
        int row = static_cast<int>(i);
        host.ListInsert(kIdFontMapping, row, names[i]);
        host.ListSetCell(kIdFontMapping, row, 1, subs[i]);
    }
}

void FontPageBase::SelectFirstMappingRow(ControlHost& host)
{
    host.ListSelect(kIdFontMapping, host.ListCount(kIdFontMapping) > 0 ? 0 : -1);
    host.SetFocus(kIdFontMapping);
    // The buttons are disabled after the row is selected, so they stay off until the user's own
    // selection turns them on through OnMappingSelChange.
    host.Enable(kIdFontChange, false);
    host.Enable(kIdFontDelete, false);
}

// Marks each row by its own entry in EmbeddedFonts and ignores the embed-all flag. Without
// settings, or for a row past the installed fonts, the mark is "not embedded".
void FontPageBase::ShowOwnMarks(ControlHost& host)
{
    TemplateFontSettings* fonts = Fonts();
    int rows = host.ListCount(kIdFontEmbedding);
    for (int row = 0; row < rows; ++row) {
        bool embedded = fonts && static_cast<std::size_t>(row) < m_tables.m_astrInstalledFonts.size() &&
                        FindSortedName(fonts->EmbeddedFonts, m_tables.m_astrInstalledFonts[row]) >= 0;
        host.ListSetCell(kIdFontEmbedding, row, 1, Str(embedded ? kStrEmbedded : kStrNotEmbedded));
    }
}

// True when a row was toggled, even if there are no settings to record it in; false without a
// valid selection.
bool FontPageBase::ToggleSelectedFont(ControlHost& host)
{
    int row = host.ListSelection(kIdFontEmbedding);
    if (row < 0 || row >= host.ListCount(kIdFontEmbedding))
        return false;
    std::u16string mark = host.ListCell(kIdFontEmbedding, row, 1);
    if (mark.size() > 99)
        mark.resize(99);
    // The new state is the opposite of the mark on display, not of the entry in EmbeddedFonts.
    // Should the two disagree, the tests on the position below keep a font from being added twice
    // or erased when absent.
    bool embed = mark == Str(kStrNotEmbedded);
    host.ListSetCell(kIdFontEmbedding, row, 1, Str(embed ? kStrEmbedded : kStrNotEmbedded));
    TemplateFontSettings* fonts = Fonts();
    if (!fonts || static_cast<std::size_t>(row) >= m_tables.m_astrInstalledFonts.size())
        return true;
    const std::u16string& font = m_tables.m_astrInstalledFonts[static_cast<std::size_t>(row)];
    int at = FindSortedName(fonts->EmbeddedFonts, font);
    if (!embed && at >= 0)
        fonts->EmbeddedFonts.erase(fonts->EmbeddedFonts.begin() + at);
    else if (embed && at < 0)
        InsertSortedName(fonts->EmbeddedFonts, font);
    return true;
}

// Looks the name up backwards, by value, to get its key: first in the full names, then in the
// vendor names. Empty when neither table knows it.
std::optional<std::u16string> FontPageBase::PsNameOf(const std::u16string& name) const
{
    if (auto ps = FindKeyByValue(m_tables.m_mapPsToFullName, name))
        return ps;
    return FindKeyByValue(m_tables.m_mapVendorNames, name);
}

bool FontPageBase::IsNameListed(ControlHost& host, const std::u16string& display)
{
    int rows = host.ListCount(kIdFontMapping);
    for (int row = 0; row < rows; ++row)
        if (host.ListCell(kIdFontMapping, row, 0) == display)
            return true;
    return false;
}

void FontPageBase::OnAddFont(ControlHost& host)
{
    if (!m_dialogs.addFont)
        return;
    std::optional<std::u16string> typed = m_dialogs.addFont();
    if (!typed)
        return;
    const std::u16string name = *typed;
    if (!PsNameOf(name)) {
        host.MessageBox(Str(kStrUnknownFontCaption), Str(kStrUnknownFont), BoxKind::Warning);
        return;
    }
    std::u16string display = GetDisplayName(name);
    // Tells the user when the page will show the font under another name; a difference in case
    // alone is not worth a message.
    if (MakeUpper(display) != MakeUpper(name))
        host.MessageBox(GetTPMMessageBoxTitle(), name + u" = " + display, BoxKind::Warning);
    // Rows carry display names, so the check for a duplicate has to use the display name and not
    // the typed one.
    if (IsNameListed(host, display)) {
        Warn(host, kStrFontListed);
        return;
    }
    // The dialog edits this one-entry map in place, starting from the default face; its answer is
    // read back under the typed name.
    CDlgSubstituteFontList::FontMap map{{name, Str(kStrDefaultFace)}};
    if (m_dialogs.substitutes && m_dialogs.substitutes(map, m_tables.m_astrInstalledFonts)) {
        std::u16string chosen = map[name];
        std::optional<std::u16string> ps;
        // The full-name table counts only for an installed font; any other name needs a vendor
        // entry, so a name accepted earlier can still end in the warning below.
        if (FindSortedName(m_tables.m_astrInstalledFonts, name) >= 0)
            ps = FindKeyByValue(m_tables.m_mapPsToFullName, name);
        if (!ps)
            ps = FindKeyByValue(m_tables.m_mapVendorNames, name);
        if (ps && Fonts()) {
            Fonts()->SubstituteFonts[*ps] = chosen;
            // The new row goes to the top instead of its sorted place, and its key goes to the
            // front of m_astrRowKeys to match.
            host.ListInsert(kIdFontMapping, 0, name);
            host.ListSetCell(kIdFontMapping, 0, 1, chosen);
            m_astrRowKeys.insert(m_astrRowKeys.begin(), *ps);
        } else {
            host.MessageBox(Str(kStrUnknownFontCaption), Str(kStrUnknownFont), BoxKind::Warning);
        }
    }
    Changed();
}

void FontPageBase::OnChangeSubstitute(ControlHost& host)
{
    std::vector<int> rows = host.ListSelections(kIdFontMapping);
    CDlgSubstituteFontList::FontMap map;
    // The dialog works on display names; the loop below finds the row, and through it the template
    // key, for each name again.
    for (int row : rows)
        map[host.ListCell(kIdFontMapping, row, 0)] = host.ListCell(kIdFontMapping, row, 1);
    if (!map.empty() && m_dialogs.substitutes && m_dialogs.substitutes(map, m_tables.m_astrInstalledFonts)) {
        for (const auto& entry : map) {
            const std::u16string& display = entry.first;
            const std::u16string& chosen = entry.second;
            auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](int r) { return host.ListCell(kIdFontMapping, r, 0) == display; });
            if (row == rows.end() || *row < 0 || static_cast<std::size_t>(*row) >= m_astrRowKeys.size())
                continue;
            // A reference, so that assigning to it below also changes the key stored for the row.
            std::u16string& key = m_astrRowKeys[static_cast<std::size_t>(*row)];
            if (TemplateFontSettings* fonts = Fonts()) {
                // The change is stored under the PS name when the tables know the row's key as a
                // full or vendor name, and under the key itself otherwise.
                if (auto ps = PsNameOf(key)) {
                    fonts->SubstituteFonts[*ps] = chosen;
                    key = *ps;  // an entry under the former key stays
                } else {
                    fonts->SubstituteFonts[key] = chosen;
                }
            }
            host.ListSetCell(kIdFontMapping, *row, 1, chosen);
            Changed();
        }
    }
    host.SetFocus(kIdFontMapping);
    // The change may follow a loss of focus that disabled the buttons; this sets them by the
    // selection again.
    OnMappingSelChange(host);
}

void FontPageBase::OnDeleteMapping(ControlHost& host)
{
    // The selected rows, first to last, until a CID row (those stay).
    int removed = 0;
    for (int selected : host.ListSelections(kIdFontMapping)) {
        // The selected indices date from before the loop, so each is lowered by the rows already
        // gone: selected 2, 5 and 6 are deleted as 2, 4 and 4. This needs the indices in ascending
        // order.
        int row = selected - removed;
        if (row < 0 || static_cast<std::size_t>(row) >= m_astrRowKeys.size())
            break;
        // Copied, because the vector entry is erased before the key is used on the template.
        std::u16string key = m_astrRowKeys[static_cast<std::size_t>(row)];
        if (GetTypeSuffix(key) == u"(CID)")
            break;
        m_astrRowKeys.erase(m_astrRowKeys.begin() + row);
        host.ListDelete(kIdFontMapping, row);
        ++removed;
        Changed();
        if (TemplateFontSettings* fonts = Fonts())
            fonts->SubstituteFonts.erase(key);
    }
    OnMappingSelChange(host);
}

void FontPageBase::OnMappingSelChange(ControlHost& host)
{
    bool selected = !host.ListSelections(kIdFontMapping).empty();
    host.Enable(kIdFontChange, selected);
    host.Enable(kIdFontDelete, selected);
}

void FontPageBase::MappingKillFocus(ControlHost& host, bool pointerOnButtons)
{
    // Clicking Change or Delete takes the focus from the list first; disabling the buttons at that
    // moment would lose the click.
    if (pointerOnButtons)
        return;
    host.Enable(kIdFontChange, false);
    host.Enable(kIdFontDelete, false);
}

void FontPageBase::Clicked(ControlHost& host, int id)
{
    switch (id) {
    case kIdFontAdd: OnAddFont(host); break;
    case kIdFontChange: OnChangeSubstitute(host); break;
    case kIdFontDelete: OnDeleteMapping(host); break;
    case kIdFontEmbedAll: OnEmbedAll(host); break;
    default: break;
    }
}

void FontPageBase::SelectionChanged(ControlHost& host, int id)
{
    if (id == kIdFontMapping)
        OnMappingSelChange(host);
}

void FontPageBase::DoubleClicked(ControlHost& host, int id)
{
    if (id == kIdFontEmbedding)
        OnToggleEmbedding(host);
}

// QUIR font page.

void CDlgQUIRFont::Init(ControlHost& host)
{
    SetUpLists(host);
    host.Enable(kIdFontEmbedAll, m_nFileType != 2);
    FontPageBase::Init(host);
}

void CDlgQUIRFont::UpdateControls(ControlHost& host)
{
    TemplateFontSettings* fonts = Fonts();
    m_bEmbedAll = fonts && fonts->EmbeddedAllTruetype != 0;
    host.SetCheck(kIdFontEmbedAll, m_bEmbedAll);
    // When the flag is off, the defaults are left out for this one update and the flag is turned
    // on again for the next. They have to be added before the list is filled, or they would get no
    // rows.
    if (m_bApplyMapDefaults)
        ApplyMapFontDefaults();
    m_bApplyMapDefaults = true;
    FillMappingList(host);
    FillEmbeddingList(host);
    SelectFirstMappingRow(host);
    host.Enable(kIdFontEmbedAll, m_nFileType != 2);
}

void CDlgQUIRFont::FillEmbeddingList(ControlHost& host)
{
    TemplateFontSettings* fonts = Fonts();
    host.ListClear(kIdFontEmbedding);
    // File type 2 shows every font as embedded whatever the settings say; its check box is
    // disabled and double-clicks are ignored.
    bool all = m_nFileType == 2 || (fonts && fonts->EmbeddedAllTruetype != 0);
    int row = 0;
    for (const std::u16string& name : m_tables.m_astrInstalledFonts) {
        if (name.empty())
            continue;
        bool embedded = all || (fonts && FindSortedName(fonts->EmbeddedFonts, name) >= 0);
        host.ListInsert(kIdFontEmbedding, row, name);
        host.ListSetCell(kIdFontEmbedding, row, 1, Str(embedded ? kStrEmbedded : kStrNotEmbedded));
        ++row;
    }
}

void CDlgQUIRFont::OnEmbedAll(ControlHost& host)
{
    Changed();
    m_bEmbedAll = host.GetCheck(kIdFontEmbedAll);
    // Turning the box on repaints the marks but leaves EmbeddedFonts alone, so turning it off
    // again brings back the user's single choices.
    if (m_bEmbedAll) {
        int rows = host.ListCount(kIdFontEmbedding);
        for (int row = 0; row < rows; ++row)
            host.ListSetCell(kIdFontEmbedding, row, 1, Str(kStrEmbedded));
    } else {
        // Each font shows its own entry: what the rows show is what GetData stores.
        ShowOwnMarks(host);
    }
}

void CDlgQUIRFont::OnToggleEmbedding(ControlHost& host)
{
    if (m_nFileType == 2)
        return;
    Changed(0);
    TemplateFontSettings* fonts = Fonts();
    // Leaving embed-all first gives every installed font its own entry, so that the toggle below
    // takes out just one. With fonts A, B and C all marked embedded, a double-click on B leaves A
    // and C in the list.
    if (m_bEmbedAll) {
        m_bEmbedAll = false;
        host.SetCheck(kIdFontEmbedAll, false);
        if (fonts) {
            fonts->EmbeddedFonts.clear();
            for (const std::u16string& name : m_tables.m_astrInstalledFonts)
                if (!name.empty())
                    InsertSortedName(fonts->EmbeddedFonts, name);
        }
    }
    if (ToggleSelectedFont(host))
        Changed();
}

void CDlgQUIRFont::GetData(ControlHost& host, TemplateFontSettings* target)
{
    if (!target)
        return;
    bool all = host.GetCheck(kIdFontEmbedAll);
    target->EmbeddedAllTruetype = all ? 1 : 0;
    // With embed-all on, only the flag and a zero count are stored; the names already in the
    // target are not touched.
    if (all) {
        target->EmbeddedTTFFontCount = 0;
        return;
    }
    TemplateFontSettings* fonts = Fonts();
    // Working on a copy keeps the loop valid even if the target is the page's own settings object,
    // whose list the inserts would change.
    std::vector<std::u16string> names = fonts ? fonts->EmbeddedFonts : std::vector<std::u16string>();
    target->EmbeddedTTFFontCount = static_cast<int32_t>(names.size());
    for (const std::u16string& name : names)
        InsertSortedName(target->EmbeddedFonts, name);
}

// The name without its type suffix is looked up as a face name; when the table has none, that name
// itself is shown.
std::u16string CDlgQUIRFont::GetDisplayName(const std::u16string& key)
{
    std::u16string base = GetBaseName(key);
    auto it = m_tables.m_mapPsToFaceName.find(base);
    return it != m_tables.m_mapPsToFaceName.end() ? WithoutAt(it->second) : base;
}

// Older font page.

std::vector<std::u16string> Load748Names(const std::u16string& path)
{
    // The first line gives the count and each following line one name. A path without an ANSI form
    // or a file that cannot be opened gives an empty list.
    std::vector<std::u16string> names;
    auto ansi = UnicodeToAnsi(path);
    if (!ansi)
        return names;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(ansi->c_str(), "r"), std::fclose);
    if (!file)
        return names;
    // One line at a time, each cut to what the format allows; a line of any
    // length costs only its reading.
    auto readLine = [&](std::string& line, std::size_t keep) {
        line.clear();
        int c;
        bool any = false;
        while ((c = std::fgetc(file.get())) != EOF) {
            any = true;
            if (c == '\n')
                break;
            if (line.size() < keep)
                line.push_back(static_cast<char>(c));
        }
        // False only when the file ended before a single character was read, so a blank line still
        // counts as a line.
        return any;
    };
    std::string line;
    // Nine characters limit the count to 999999999, which cannot overflow the sum below; the cap
    // then brings it down to at most 65536.
    if (!readLine(line, 9))
        return names;
    std::size_t count = 0;
    for (char c : line) {
        if (c < '0' || c > '9')
            break;
        count = count * 10 + static_cast<std::size_t>(c - '0');
    }
    count = std::min(count, kMax748Names);
    for (std::size_t i = 0; i < count && readLine(line, kMax748NameUnits); ++i) {
        std::u16string name;
        for (char c : line) {
            // The name ends at the first other character, which also drops a carriage return:
            // "AB-1" followed by "\r" is read as "AB-1".
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'))
                break;
            name.push_back(static_cast<char16_t>(c));
        }
        names.push_back(std::move(name));
    }
    // Match748Name uses a binary search, so the list must stay sorted.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

CDlgFont::CDlgFont(std::optional<std::u16string> dataFolder)
{
    std::u16string folder = dataFolder ? *dataFolder : FontTables::DefaultFolders().data;
    // The folder may come with or without its final slash.
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    m_astr748Names = Load748Names(folder + u"Sysdata/748FontNames.ini");
}

void CDlgFont::LoadTables()
{
    if (!m_foldersSet) {
        m_folders = FontTables::DefaultFolders();
        m_region = SystemFontRegion();
    }
    m_tables.LoadFontTables(m_folders, m_region, true);
}

void CDlgFont::Init(ControlHost& host)
{
    SetUpLists(host);
    for (int id : kTplFontHidden)
        host.Show(id, false);
    // The moves are relative to where the controls stand, so Init must run only once per window; a
    // second run would shift them again. Later refreshes go through UpdateControls.
    for (const EdgeMove& move : kTplFontMoves)
        host.MoveEdges(move.id, move.top, move.bottom);
    FontPageBase::Init(host);
}

void CDlgFont::UpdateControls(ControlHost& host)
{
    TplFontSettings* fonts = m_pFontSettings;
    host.SetCheck(kIdFontEmbedAll, fonts && fonts->EmbeddedAllTruetype != 0);
    host.SetCheck(kIdFontWinPrior, fonts && fonts->FontWinPrior != 0);
    // Without settings the path is cleared, so no text of an earlier state stays visible.
    host.SetText(kIdFontScanPath, fonts ? std::u16string(FieldText(fonts->FontScanPath)) : std::u16string());
    if (m_bApplyMapDefaults)
        ApplyMapFontDefaults();
    m_bApplyMapDefaults = true;
    FillMappingList(host);
    FillEmbeddingList(host);
    SelectFirstMappingRow(host);
}

void CDlgFont::FillEmbeddingList(ControlHost& host)
{
    host.ListClear(kIdFontEmbedding);
    int row = 0;
    for (const std::u16string& name : m_tables.m_astrInstalledFonts) {
        if (name.empty())
            continue;
        // Unlike the QUIR page, the marks here show each font's own entry even while embed-all is
        // on.
        bool embedded = m_pFontSettings && FindSortedName(m_pFontSettings->EmbeddedFonts, name) >= 0;
        host.ListInsert(kIdFontEmbedding, row, name);
        host.ListSetCell(kIdFontEmbedding, row, 1, Str(embedded ? kStrEmbedded : kStrNotEmbedded));
        ++row;
    }
}

// The rows do not depend on the check box on this page, so nothing is redrawn; GetData reads the
// box.
void CDlgFont::OnEmbedAll(ControlHost&) { Changed(); }

void CDlgFont::OnToggleEmbedding(ControlHost& host)
{
    Changed(0);
    if (ToggleSelectedFont(host))
        Changed();
}

void CDlgFont::GetData(ControlHost& host, TplFontSettings* target)
{
    if (!target)
        return;
    target->FontWinPrior = host.GetCheck(kIdFontWinPrior) ? 1 : 0;
    bool all = host.GetCheck(kIdFontEmbedAll);
    target->EmbeddedAllTruetype = all ? 1 : 0;
    // Stored before the early return below, so the path and the priority flag are kept in
    // embed-all mode too.
    CopyText(target->FontScanPath, host.GetText(kIdFontScanPath));
    if (all) {
        target->EmbeddedTTFFontCount = 0;
        return;
    }
    std::vector<std::u16string> names = m_pFontSettings ? m_pFontSettings->EmbeddedFonts : std::vector<std::u16string>();
    target->EmbeddedTTFFontCount = static_cast<int32_t>(names.size());
    for (const std::u16string& name : names)
        InsertSortedName(target->EmbeddedFonts, name);
}

bool CDlgFont::Match748Name(std::u16string& name) const
{
    std::u16string s = name;
    constexpr std::u16string_view kPk748 = u"-PK748";
    // The suffix is cut only at the very end and only with something before it. "ABC12-PK748"
    // becomes "ABC12", then "ABC" once the digits are gone; if the list holds "ABC", the caller's
    // name is replaced by it.
    std::size_t at = s.find(kPk748);
    if (at != std::u16string::npos && at > 0 && at + kPk748.size() == s.size())
        s.resize(at);
    while (!s.empty() && s.back() >= u'0' && s.back() <= u'9')
        s.pop_back();
    // These two match without the list, and the caller's name keeps its digits: "XL12" stays
    // "XL12".
    if (s == u"XL" || s == u"XXL")
        return true;
    if (!std::binary_search(m_astr748Names.begin(), m_astr748Names.end(), s))
        return false;
    name = s;
    return true;
}

std::u16string CDlgFont::GetDisplayName(const std::u16string& key)
{
    std::u16string base = GetBaseName(key);
    // Must come before the lookup, since it may shorten the name to the form that is then searched
    // for.
    bool is748 = Match748Name(base);
    auto it = m_tables.m_mapPsToFaceName.find(base);
    if (it == m_tables.m_mapPsToFaceName.end())
        return base;
    // The "(748)" mark is added only to a face name found in the table; a name without one is
    // returned bare above.
    return WithoutAt(it->second) + (is748 ? u"(748)" : u"");
}

}  // namespace dravoui
