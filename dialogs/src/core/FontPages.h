#pragma once
// The font pages of the template manager: the QUIR page (CDlgQUIRFont) and
// the page of older templates (CDlgFont). Both edit the font part of the
// manager's one template object in place: the substitute list (which TrueType
// face stands in for a document font) and the embedded-font list change at
// once; the embed-all box and the count of embedded fonts reach the template
// through GetData.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FontListDialogs.h"
#include "FontTables.h"
#include "OptionPage.h"
#include "settings/TemplateRecords.h"

struct FontNamePair;

namespace dravoui {

enum FontPageIds : int {
    kTemplateQuirFont = 11032,
    kTemplateTplFont = 11003,
    kIdFontEmbedding = 1027,
    kIdFontMapping = 1026,
    kIdFontEmbedAll = 11020,
    kIdFontAdd = 1038,
    kIdFontChange = 1036,
    kIdFontDelete = 1037,
    kIdFontScanPath = 1058,
    kIdFontWinPrior = 1012,
};

enum FontPageStrings : int {
    kStrFontColumn = 8,
    kStrSubstituteColumn = 9,
    kStrEmbedded = 10,
    kStrDefaultFace = 11,
    kStrFontListed = 15,
    kStrNotEmbedded = 30,
    kStrUnknownFont = 31,
    kStrUnknownFontCaption = 32,
};

// The controls of the older page that stay hidden (1058 and 1012 carry the
// template's font folders and Windows-fonts-first flag).
inline constexpr int kTplFontHidden[] = {11067, kIdFontWinPrior, 11068, kIdFontScanPath, 1059};
// What the older page moves and stretches into the room of the hidden
// controls when it opens, in this order: control, top and bottom moved by.
struct EdgeMove {
    int id, top, bottom;
};
inline constexpr EdgeMove kTplFontMoves[] = {{11072, 35, 70}, {1027, 43, 60}, {11020, 66, 68}, {11071, 0, 33},
                                             {1026, 8, 24},    {1038, 30, 30}, {1036, 30, 30}, {1037, 30, 30}};

// The modal dialogs a font page runs; the binding shows the real ones, the
// tests script them.
struct FontPageDialogs {
    // The add-font dialog: the typed name on OK.
    std::function<std::optional<std::u16string>()> addFont;
    // The substitute chooser over (font -> face) with the faces offered: true
    // on OK, with the map holding the choices.
    std::function<bool(CDlgSubstituteFontList::FontMap& map, const std::vector<std::u16string>& faces)> substitutes;
};

class FontPageBase : public OptionPage
{
public:
    // The caller's installed-font lists (PostScript name -> full name, -> face).
    void LoadCallerFullNames(const FontNamePair* list);
    void LoadCallerFaceNames(const FontNamePair* list);
    void SetBuiltInTemplate(int builtIn) { m_bApplyMapDefaults = builtIn != 0; }
    void SetDialogs(FontPageDialogs dialogs) { m_dialogs = std::move(dialogs); }
    // Where the font-name files are and which language variant is read; the
    // defaults are the installation's folders and the locale.
    void SetFontFiles(FontTables::Folders folders, FontRegion region)
    {
        m_folders = std::move(folders);
        m_region = region;
        m_foldersSet = true;
    }

    // The window's first showing: the font tables are built once, then
    // UpdateControls.
    void Init(ControlHost& host) override;
    void Clicked(ControlHost& host, int id) override;
    void SelectionChanged(ControlHost& host, int id) override;
    // A double click in the embedding list.
    void DoubleClicked(ControlHost& host, int id);
    // List 1026 lost the focus; `pointerOnButtons` when the pointer is inside
    // button 1036 or 1037 (their click then still finds them enabled).
    void MappingKillFocus(ControlHost& host, bool pointerOnButtons);

    const FontTables& Tables() const { return m_tables; }
    const std::vector<std::u16string>& RowKeys() const { return m_astrRowKeys; }
    virtual std::u16string GetDisplayName(const std::u16string& key) = 0;

protected:
    virtual TemplateFontSettings* Fonts() = 0;
    virtual void LoadTables();
    virtual const char16_t* MapFontFile() const = 0;
    virtual void FillEmbeddingList(ControlHost& host) = 0;
    virtual void OnEmbedAll(ControlHost& host) = 0;
    virtual void OnToggleEmbedding(ControlHost& host) = 0;

    void SetUpLists(ControlHost& host);
    void ApplyMapFontDefaults();
    void FillMappingList(ControlHost& host);
    void SelectFirstMappingRow(ControlHost& host);
    // Column 1 of every row of 1027 from the font's own entry in the list.
    void ShowOwnMarks(ControlHost& host);
    // Toggles the selected row of 1027 and the font's entry in the list.
    // False when no row is selected.
    bool ToggleSelectedFont(ControlHost& host);

    FontTables m_tables;
    FontTables::Folders m_folders;
    FontRegion m_region = FontRegion::None;
    bool m_foldersSet = false;
    bool m_tablesLoaded = false;
    bool m_bApplyMapDefaults = true;
    std::vector<std::u16string> m_astrRowKeys;
    FontPageDialogs m_dialogs;

private:
    void AddMappingRow(std::vector<std::u16string>& names, std::vector<std::u16string>& subs,
                       const std::u16string& key, const std::u16string& substitute);
    std::optional<std::u16string> PsNameOf(const std::u16string& name) const;
    bool IsNameListed(ControlHost& host, const std::u16string& display);
    void OnAddFont(ControlHost& host);
    void OnChangeSubstitute(ControlHost& host);
    void OnDeleteMapping(ControlHost& host);
    void OnMappingSelChange(ControlHost& host);
};

// The font page of QUIR templates (template 11032). With file type 2
// (QUIR_A) every font is embedded and the embedding controls are locked.
class CDlgQUIRFont : public FontPageBase
{
public:
    void SetFontBlock(TemplateFontSettings* fonts) { m_pFontSettings = fonts; }
    int m_nFileType = 1;
    void Init(ControlHost& host) override;
    void UpdateControls(ControlHost& host) override;
    void GetData(ControlHost& host, TemplateFontSettings* target);
    std::u16string GetDisplayName(const std::u16string& key) override;
    bool EmbedAll() const { return m_bEmbedAll; }

protected:
    TemplateFontSettings* Fonts() override { return m_pFontSettings; }
    const char16_t* MapFontFile() const override { return u"QUIRMapFont.ini"; }
    void FillEmbeddingList(ControlHost& host) override;
    void OnEmbedAll(ControlHost& host) override;
    void OnToggleEmbedding(ControlHost& host) override;

private:
    TemplateFontSettings* m_pFontSettings = nullptr;
    bool m_bEmbedAll = false;
};

// The names of the 748 system's fonts: the count on the first line, then one
// name a line (at most 8 of 'A'-'Z', '0'-'9', '-'). Only the names read are
// kept, sorted by code units and without duplicates; a file that is missing,
// junk or huge gives fewer names, never a large allocation.
std::vector<std::u16string> Load748Names(const std::u16string& path);

// The font page of older templates (template 11003): no file-type lock, each
// font keeps its own mark whatever the embed-all box says, 748 fonts show
// "(748)", the vendor names join the PostScript-name tables, and the
// template's font folders and Windows-fonts-first flag pass through hidden
// controls.
class CDlgFont : public FontPageBase
{
public:
    // Reads Sysdata/748FontNames.ini of the data folder (the installation's
    // when none is given).
    explicit CDlgFont(std::optional<std::u16string> dataFolder = std::nullopt);
    void SetFontBlock(TplFontSettings* fonts) { m_pFontSettings = fonts; }
    void Init(ControlHost& host) override;
    void UpdateControls(ControlHost& host) override;
    void GetData(ControlHost& host, TplFontSettings* target);
    std::u16string GetDisplayName(const std::u16string& key) override;
    // True when the name is a 748 font; the name becomes its short form when
    // the name list holds that.
    bool Match748Name(std::u16string& name) const;
    const std::vector<std::u16string>& Names748() const { return m_astr748Names; }

protected:
    TemplateFontSettings* Fonts() override { return m_pFontSettings; }
    void LoadTables() override;
    const char16_t* MapFontFile() const override { return u"MapFont.ini"; }
    void FillEmbeddingList(ControlHost& host) override;
    void OnEmbedAll(ControlHost& host) override;
    void OnToggleEmbedding(ControlHost& host) override;

private:
    TplFontSettings* m_pFontSettings = nullptr;
    std::vector<std::u16string> m_astr748Names;
};

}  // namespace dravoui
