#pragma once
// The manager's two template kinds behind one interface: the template object,
// its pages and the kind's name rules (QUIR .tplx/.tpdx, older .tpl/.tpd).
#include <memory>
#include <string>
#include <vector>

#include "TemplateManager.h"

namespace dravoui {

class ManagerKind
{
public:
    virtual ~ManagerKind() = default;
    virtual bool Quir() const = 0;
    virtual bool IsBuiltIn(const std::u16string& name) const = 0;
    // The templates of the kind, listed afresh (names and their files).
    virtual void List(std::vector<std::u16string>& names, std::vector<std::u16string>& files, bool warn) = 0;
    // The template object bears `name` and is read from `file` (a listed
    // path or file name; empty: the name's own file).
    virtual void Load(const std::u16string& name, const std::u16string& file) = 0;
    virtual void SetName(const std::u16string& name) = 0;
    virtual const std::u16string& Name() const = 0;
    // SaveToFile: the user file of the object's name. Nonzero on success.
    virtual int Save() = 0;
    // The whole template to a path of the system (a file beside it renamed over it).
    virtual int SaveTo(const std::u16string& path) = 0;
    virtual int FileType() = 0;
    // The pages' values into the object: false when the general page refuses.
    virtual bool Store() = 0;
    // The object's values into the pages (changedOnly: only pages marked modified).
    virtual void Fill(bool builtIn, bool changedOnly) = 0;
    // The first showing of the pages.
    virtual void Init(bool builtIn) = 0;
    virtual bool AnyModified() = 0;
    virtual void ResetModified() = 0;
    virtual void Update() = 0;
    virtual OptionPage* Page(ManagerPage page) = 0;
    virtual FontPageBase* FontPage() = 0;
    virtual int PageTemplate(ManagerPage page) const = 0;
    virtual void SetFontLists(const FontNamePair* first, const FontNamePair* second) = 0;
    virtual void SetWindow(ManagerWindow* window) = 0;
};

std::unique_ptr<ManagerKind> MakeQuirKind(int quirKind);
std::unique_ptr<ManagerKind> MakeTplKind();

}  // namespace dravoui
