/*
 * Ties a template object to the option pages that edit it, once for the QUIR kind and once for the
 * older kind. Load reads a file into the object, Init or Fill copies the object's records into the
 * pages, Store takes the pages' values back, and Save or SaveTo writes the object out, so edits
 * reach the disk only when Store has run first. Work common to both kinds goes through a table of
 * pages filled by the constructors. The window must be set before any call that touches controls,
 * and the font lists before Init, which is where they are read.
 */
#include "ManagerKinds.h"

#include "FontPages.h"
#include "GeneralPages.h"
#include "Helpers.h"
#include "ImagePages.h"
#include "NormalPage.h"
#include "QuirAdvancedPage.h"
#include "TemplateLists.h"
#include "TplAdvancedPage.h"
#include "settings/ParaTPL.h"
#include "settings/ParaTPLX.h"

namespace dravoui {

namespace {

// A listed file is a full path; a bare file name is one of the installation's.
bool IsFullPath(const std::u16string& file) { return !file.empty() && file[0] == u'/'; }

// The object travels as void* so that one helper serves both template classes. A path that cannot
// be converted gives 0, the same answer as a failed save, and the save is then not tried.
int SaveToSystemPath(const std::u16string& path, int (*save)(void*, const char*), void* object)
{
    std::optional<std::string> ansi = UnicodeToAnsi(path);
    return ansi ? save(object, ansi->c_str()) : 0;
}

// What both kinds do alike over their pages: each page with its window's
// description, in the order the pages are updated.
class PagedKind : public ManagerKind
{
public:
    // Declared because the deleted copy constructor below suppresses the implicit default one.
    PagedKind() = default;
    // The entries point into the kind itself.
    PagedKind(const PagedKind&) = delete;
    PagedKind& operator=(const PagedKind&) = delete;

    bool AnyModified() override
    {
        for (const Entry& e : m_entries)
            if (e.option->IsModified())
                return true;
        return false;
    }
    void ResetModified() override
    {
        for (const Entry& e : m_entries)
            e.option->ResetModified();
    }
    // Redraws the pages from what they already hold; the template object is not consulted, which
    // is what Fill is for.
    void Update() override
    {
        for (const Entry& e : m_entries)
            e.option->UpdateControls(Host(e.page));
    }
    // Null for a page the kind does not have: the older kind has no Normal entry, so asking it for
    // ManagerPage::Normal runs off the loop. Callers must check.
    OptionPage* Page(ManagerPage page) override
    {
        for (const Entry& e : m_entries)
            if (e.page == page)
                return e.option;
        return nullptr;
    }
    // 0 stands for a page the kind lacks, matching the null from Page.
    int PageTemplate(ManagerPage page) const override
    {
        for (const Entry& e : m_entries)
            if (e.page == page)
                return e.templateId;
        return 0;
    }
    // Only the pointers are kept, so the arrays must stay alive until Init has read them. Either
    // may be null, and each kind decides in Init what it does with a lone first list.
    void SetFontLists(const FontNamePair* first, const FontNamePair* second) override
    {
        m_first = first;
        m_second = second;
    }
    void SetWindow(ManagerWindow* window) override { m_window = window; }

protected:
    // One row of the page table. The option pointer refers to a page that is a member of the
    // derived kind and is not owned here.
    struct Entry {
        ManagerPage page;
        OptionPage* option;
        int templateId;
    };

    // Dereferences the window unchecked, so Update, Store, Fill and Init need SetWindow to have
    // been called.
    ControlHost& Host(ManagerPage page) { return m_window->PageControls(page); }

    // Filled once by the derived constructor; its order is the order of Update, while Init and
    // Fill follow their own written order.
    std::vector<Entry> m_entries;
    const FontNamePair* m_first = nullptr;
    const FontNamePair* m_second = nullptr;
    ManagerWindow* m_window = nullptr;
};

class QuirKind final : public PagedKind
{
public:
    explicit QuirKind(int kind) : m_listKind(kind)
    {
        // Filled in the body because the table belongs to the base class; by then the page members
        // exist and their addresses are fixed.
        m_entries = {{ManagerPage::General, &m_general, kTemplateQuirGeneral},
                     {ManagerPage::Image, &m_image, kTemplateQuirImage},
                     {ManagerPage::Normal, &m_normal, kTemplateNormal},
                     {ManagerPage::Font, &m_font, kTemplateQuirFont},
                     {ManagerPage::Advanced, &m_advanced, kTemplateQuirAdvanced}};
    }

    bool Quir() const override { return true; }
    bool IsBuiltIn(const std::u16string& name) const override { return IsBuiltInQUIRName(name) != 0; }
    void List(std::vector<std::u16string>& names, std::vector<std::u16string>& files, bool warn) override
    {
        names.clear();
        files.clear();
        ListQuirTemplates(names, files, m_listKind, warn);
    }
    void Load(const std::u16string& name, const std::u16string& file) override
    {
        // The name goes in first because GetFileName is asked for the file below. A bare file name
        // passed in is not used here: anything but a full path loads the name's own file.
        m_tpl.SetTemplateName(name);
        if (IsFullPath(file))
            m_tpl.LoadFromPath(file);
        else
            m_tpl.LoadFromFile(m_tpl.GetFileName());
        m_tpl.SetTemplateName(name);  // the listed name, not the file's own spelling
    }
    void SetName(const std::u16string& name) override { m_tpl.SetTemplateName(name); }
    const std::u16string& Name() const override { return m_tpl.GetName(); }
    int Save() override { return m_tpl.SaveToFile(m_window) != 0; }
    int SaveTo(const std::u16string& path) override
    {
        // A lambda without captures converts to the plain function pointer the helper takes; its
        // cast must match the type of the object passed beside it.
        return SaveToSystemPath(path, [](void* t, const char* p) { return static_cast<CParaTPLX*>(t)->SaveToPath(p); },
                                &m_tpl) != 0;
    }
    // Read from the live general options, so the answer can change once Store has taken over the
    // general page.
    int FileType() override { return m_tpl.GetGeneralOptions()->QUIRFileType; }
    bool Store() override
    {
        // The general page goes first because it alone can refuse; on refusal the other pages'
        // records in the object stay untouched.
        if (!m_general.GetData(Host(ManagerPage::General), m_tpl.GetGeneralOptions()))
            return false;
        m_normal.GetData(Host(ManagerPage::Normal), m_tpl.GetNormalOptions());
        m_image.GetData(Host(ManagerPage::Image), m_tpl.GetImageOptions());
        m_font.GetData(Host(ManagerPage::Font), m_tpl.GetFontOptions());
        m_advanced.GetData(Host(ManagerPage::Advanced), m_tpl.GetPlugInOptions());
        return true;
    }
    void Fill(bool builtIn, bool changedOnly) override
    {
        // Taken from the object once, then handed to the normal, image and font pages, whose own
        // records do not carry it.
        int type = FileType();
        if (!changedOnly || m_normal.IsModified()) {
            m_normal.SetData(*m_tpl.GetNormalOptions());
            m_normal.m_nFileType = type;
            m_normal.UpdateControls(Host(ManagerPage::Normal));
        }
        if (!changedOnly || m_general.IsModified()) {
            m_general.SetData(*m_tpl.GetGeneralOptions());
            m_general.UpdateControls(Host(ManagerPage::General));
        }
        // SetData replaces only the record, so the file type is set separately, and both must be
        // in place before the controls are drawn.
        if (!changedOnly || m_image.IsModified()) {
            m_image.SetData(*m_tpl.GetImageOptions());
            m_image.SetFileType(type);
            m_image.UpdateControls(Host(ManagerPage::Image));
        }
        if (!changedOnly || m_font.IsModified()) {
            // The font page is given the address of the object's block, where the other pages are
            // given the record itself.
            m_font.SetFontBlock(m_tpl.GetFontOptions());
            m_font.SetBuiltInTemplate(builtIn ? 1 : 0);
            m_font.m_nFileType = type;
            m_font.UpdateControls(Host(ManagerPage::Font));
        }
        if (!changedOnly || m_advanced.IsModified()) {
            m_advanced.SetData(*m_tpl.GetPlugInOptions());
            m_advanced.UpdateControls(Host(ManagerPage::Advanced));
        }
    }
    // Unlike Fill, this runs for all five pages whatever their modified state. Each page gets its
    // data before its own Init.
    void Init(bool builtIn) override
    {
        int type = FileType();
        m_normal.SetData(*m_tpl.GetNormalOptions());
        m_normal.m_nFileType = type;
        m_normal.Init(Host(ManagerPage::Normal));
        m_general.SetData(*m_tpl.GetGeneralOptions());
        m_general.Init(Host(ManagerPage::General));
        m_image.SetData(*m_tpl.GetImageOptions());
        m_image.SetFileType(type);
        m_image.Init(Host(ManagerPage::Image));
        // The font page takes both caller lists or neither, while the advanced page below is
        // content with the first alone.
        if (m_first && m_second) {
            m_font.LoadCallerFullNames(m_first);
            m_font.LoadCallerFaceNames(m_second);
        }
        m_font.SetFontBlock(m_tpl.GetFontOptions());
        m_font.SetBuiltInTemplate(builtIn ? 1 : 0);
        m_font.m_nFileType = type;
        m_font.Init(Host(ManagerPage::Font));
        if (m_first)
            m_advanced.LoadCallerFonts(m_first);
        m_advanced.SetData(*m_tpl.GetPlugInOptions());
        m_advanced.Init(Host(ManagerPage::Advanced));
    }
    FontPageBase* FontPage() override { return &m_font; }

private:
    // Used only to choose what List returns; the type of the loaded template comes from FileType.
    int m_listKind;
    CParaTPLX m_tpl;
    CDlgQUIRNormal m_normal;
    CDlgQUIRGeneral m_general;
    CDlgQUIRImg m_image;
    CDlgQUIRFont m_font;
    CDlgQUIRAdvance m_advanced;
};

// The older kind: four pages without a Normal one, and no file type handed to them.
class TplKind final : public PagedKind
{
public:
    TplKind()
    {
        m_entries = {{ManagerPage::General, &m_general, kTemplateTplGeneral},
                     {ManagerPage::Image, &m_image, kTemplateTplImage},
                     {ManagerPage::Font, &m_font, kTemplateTplFont},
                     {ManagerPage::Advanced, &m_advanced, kTemplateTplAdvanced}};
    }
    bool Quir() const override { return false; }
    bool IsBuiltIn(const std::u16string& name) const override { return IsBuiltInTPLName(name) != 0; }
    void List(std::vector<std::u16string>& names, std::vector<std::u16string>& files, bool warn) override
    {
        // The built-ins as listed, then the user's templates with their files
        // (the name in upper case, as the older lists show them).
        names.clear();
        files.clear();
        ListTplTemplates(names, files, false);
        // Keeps the two vectors paired by index: with 5 names and 4 files the last name is
        // dropped, with 3 names and 4 files an empty name is added.
        names.resize(files.size());
        std::vector<std::u16string> userNames, userFiles;
        CollectTemplatesWithFiles(UserTemplateFolder(), u"tpl", 0, userNames, userFiles, warn);
        // Names are compared without regard to case against the growing list, so a user template
        // named like a built-in is left out, and of two user files "Abc" and "ABC" only the first
        // found is listed.
        for (std::size_t i = 0; i < userNames.size(); ++i) {
            std::u16string upper = UpperName(userNames[i]);
            bool listed = false;
            for (const std::u16string& n : names)
                listed = listed || UpperName(n) == upper;
            if (listed)
                continue;
            names.push_back(upper);
            files.push_back(userFiles[i]);
        }
    }
    void Load(const std::u16string& name, const std::u16string& file) override
    {
        m_tpl.SetTemplateName(name);
        if (IsFullPath(file))
            m_tpl.LoadFromPath(file);
        else
            m_tpl.LoadFromFile(file.empty() ? m_tpl.GetFileName() : file);
        m_tpl.SetTemplateName(name);
    }
    void SetName(const std::u16string& name) override { m_tpl.SetTemplateName(name); }
    const std::u16string& Name() const override { return m_tpl.GetName(); }
    int Save() override { return m_tpl.SaveToFile(m_window) != 0; }
    int SaveTo(const std::u16string& path) override
    {
        return SaveToSystemPath(path, [](void* t, const char* p) { return static_cast<CParaTPL*>(t)->SaveToPath(p); },
                                &m_tpl) != 0;
    }
    // Constant, since the older general options are not asked for a type.
    int FileType() override { return 1; }
    bool Store() override
    {
        // As in the QUIR kind, a refusal here leaves the image, font and advanced records as they
        // were.
        if (!m_general.GetData(Host(ManagerPage::General), m_tpl.GetGeneralOptions()))
            return false;
        m_image.GetData(Host(ManagerPage::Image), m_tpl.GetImageOptions());
        m_font.GetData(Host(ManagerPage::Font), m_tpl.GetFontOptions());
        m_advanced.GetData(Host(ManagerPage::Advanced), m_tpl.GetPlugInOptions());
        return true;
    }
    void Fill(bool builtIn, bool changedOnly) override
    {
        if (!changedOnly || m_general.IsModified()) {
            m_general.SetData(*m_tpl.GetGeneralOptions());
            m_general.UpdateControls(Host(ManagerPage::General));
        }
        if (!changedOnly || m_image.IsModified()) {
            m_image.SetData(*m_tpl.GetImageOptions());
            m_image.UpdateControls(Host(ManagerPage::Image));
        }
        if (!changedOnly || m_font.IsModified()) {
            m_font.SetFontBlock(m_tpl.GetFontOptions());
            m_font.SetBuiltInTemplate(builtIn ? 1 : 0);
            m_font.UpdateControls(Host(ManagerPage::Font));
        }
        if (!changedOnly || m_advanced.IsModified()) {
            m_advanced.SetData(*m_tpl.GetPlugInOptions());
            m_advanced.UpdateControls(Host(ManagerPage::Advanced));
        }
    }
    void Init(bool builtIn) override
    {
        m_general.SetData(*m_tpl.GetGeneralOptions());
        m_general.Init(Host(ManagerPage::General));
        m_image.SetData(*m_tpl.GetImageOptions());
        m_image.Init(Host(ManagerPage::Image));
        // The first list is enough for the full names, but face names need both. With {list1,
        // nullptr} the page gets full names only, where the QUIR font page would get nothing.
        if (m_first)
            m_font.LoadCallerFullNames(m_first);
        if (m_first && m_second)
            m_font.LoadCallerFaceNames(m_second);
        m_font.SetFontBlock(m_tpl.GetFontOptions());
        m_font.SetBuiltInTemplate(builtIn ? 1 : 0);
        m_font.Init(Host(ManagerPage::Font));
        m_advanced.SetData(*m_tpl.GetPlugInOptions());
        m_advanced.Init(Host(ManagerPage::Advanced));
    }
    FontPageBase* FontPage() override { return &m_font; }

private:
    CParaTPL m_tpl;
    CDlgGeneral m_general;
    CDlgImg m_image;
    CDlgFont m_font;
    CDlgAdvance m_advanced;
};

}  // namespace

// The caller owns the new kind and must still give it a window, and font lists if there are any,
// before Init.
std::unique_ptr<ManagerKind> MakeQuirKind(int quirKind) { return std::make_unique<QuirKind>(quirKind); }
std::unique_ptr<ManagerKind> MakeTplKind() { return std::make_unique<TplKind>(); }

}  // namespace dravoui
