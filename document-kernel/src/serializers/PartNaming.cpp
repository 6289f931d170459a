/*
 * Builds part and item paths by joining a folder, a fixed pattern and a number, and records them
 * in the registry. Patterns that may collide go through NameFree, which tries numbered variants
 * until neither the registry nor the package holds one. Patterns that are fixed or carry an ID go
 * through NameOnce, which does not look for a collision. Text from callers that becomes part of a
 * file name is checked by LeavesFolder before a path is built. The base folder must be set before
 * the operations that start from it are used.
 */
#include "serializers/PartNaming.h"

#include <new>

#include "base/WideString.h"
#include "package/XdaPackage.h"

namespace {

// Exclusive bound: the last variant tried is 9999.
constexpr int32_t kLastVariant = 10000;

// Turns null into an empty string, so the functions below can join optional text without testing
// it.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// Widening char by char works because std::to_string yields only ASCII digits and a minus sign.
std::u16string Number(int32_t n)
{
    std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// stem + "(i)" for a variant (i above 0) + tail.
std::u16string Numbered(const std::u16string& stem, int32_t i, const std::u16string& tail)
{
    // Stem "Page_3", variant 2 and tail "/Content.xml" give "Page_3(2)/Content.xml"; variant 0
    // gives "Page_3/Content.xml".
    std::u16string name = stem;
    if (i) {
        name.push_back(u'(');
        name.append(Number(i));
        name.push_back(u')');
    }
    name.append(tail);
    return name;
}

// The extension is expected without its dot: "png" gives ".png". Null or empty gives no dot at
// all, so the name does not end in one.
std::u16string WithExtension(const char16_t* ext)
{
    std::u16string text;
    if (ext && *ext) {
        text.push_back(u'.');
        text.append(ext);
    }
    return text;
}

// A caller's text that would leave its folder.
bool LeavesFolder(const char16_t* text)
{
    // Null passes because Text later turns it into an empty string.
    if (!text)
        return false;
    std::u16string value(text);
    // Two dots are refused anywhere in the text, so "a..b" fails too, while a single dot passes.
    return value.find_first_of(u"/\\") != std::u16string::npos || value.find(u"..") != std::u16string::npos;
}

}  // namespace

int32_t ComparePartNames(const char16_t* a, const char16_t* b)
{
    const int order = CompareWideText(a, b, true);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The package is borrowed, never deleted here, and must outlive the registry. It may be null; then
// only the registered names count as taken.
CQuirPartNameRegistry::CQuirPartNameRegistry(IXdaPackage* package) : m_package(package) {}
CQuirPartNameRegistry::~CQuirPartNameRegistry() { Clear(); }

// The folder is stored as given and no slash is added, so one without its final "/" would run into
// the part name.
void CQuirPartNameRegistry::SetBaseFolder(const char16_t* folder) { m_baseFolder = CWideString(folder ? folder : u""); }
const CWideString& CQuirPartNameRegistry::GetBaseFolder() const { return m_baseFolder; }

// Registering a name twice is harmless: the set keeps one entry and the answer is still 0.
int32_t CQuirPartNameRegistry::Register(const char16_t* name)
{
    try {
        m_names.insert(Text(name));
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// Forgets the names but keeps the base folder. Afterwards only names already in the package count
// as taken.
void CQuirPartNameRegistry::Clear() { m_names.clear(); }

bool CQuirPartNameRegistry::IsTaken(const std::u16string& name) const
{
    if (m_names.count(name) != 0)
        return true;
    return m_package && m_package->FindNode(name.c_str()) != nullptr;
}

// The body lives here and not in the header, so only code in this source file can instantiate it
// with its own lambdas.
template <typename Make>
int32_t CQuirPartNameRegistry::NameFree(Make make, CWideString& name)
{
    try {
        // Runs 0, 2, 3 and so on: the plain name counts as the first, so the next one is labelled
        // 2.
        for (int32_t i = 0; i < kLastVariant; i = i == 0 ? 2 : i + 1) {
            // The first string goes to the caller, the second is tested and registered. They
            // differ only for resource folders.
            auto [candidate, registered] = make(i);
            if (IsTaken(registered))
                continue;
            // Set before Register runs, so `name` may have changed even when the answer is 8.
            name = CWideString(candidate.c_str());
            return Register(registered.c_str());
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 1;
}

namespace {

// A name built once and registered.
int32_t NameOnce(CQuirPartNameRegistry& registry, const std::u16string& path, CWideString& name, bool reg = true)
{
    // IsTaken is not asked: the same folder, ID and extension give the same name again.
    name = CWideString(path.c_str());
    return reg ? registry.Register(path.c_str()) : 0;
}

std::u16string Base(const CQuirPartNameRegistry& registry)
{
    return Text(registry.GetBaseFolder().GetText());
}

using Candidate = std::pair<std::u16string, std::u16string>;

// stem + tail, else the first free stem + "(i)" + tail.
int32_t NameNumberedFree(CQuirPartNameRegistry& registry, const std::u16string& stem, const std::u16string& tail,
                         CWideString& name)
{
    return registry.NameFree(
        [&](int32_t i) {
            std::u16string path = Numbered(stem, i, tail);
            return Candidate{path, path};
        },
        name);
}

}  // namespace

// The variant number falls on the folder, not on Content.xml, so each new page gets a folder of
// its own.
int32_t NamePagePart(CQuirPartNameRegistry& registry, int32_t pageNumber, CWideString& name)
{
    const std::u16string stem = Base(registry) + u"Page_" + Number(pageNumber);
    return NameNumberedFree(registry, stem, u"/Content.xml", name);
}

int32_t NameTemplatePagePart(CQuirPartNameRegistry& registry, int32_t templatesBefore, CWideString& name)
{
    const std::u16string stem = Base(registry) + u"TemplatePage_" + Number(templatesBefore);
    return NameNumberedFree(registry, stem, u"/Content.xml", name);
}

// For owner "/Doc/Page_1/Content.xml" the caller gets "Res" and "/Doc/Page_1/Res/" is registered.
// If that is taken, the next short name is "Res_(2)". An owner without a slash places the folder
// at the root.
int32_t NameResourceFolder(CQuirPartNameRegistry& registry, const char16_t* owningPart, CWideString& name)
{
    std::u16string owner = Text(owningPart);
    const size_t slash = owner.find_last_of(u'/');
    const std::u16string folder = slash == std::u16string::npos ? std::u16string(u"/") : owner.substr(0, slash + 1);
    return registry.NameFree(
        [&](int32_t i) {
            std::u16string shortName = i ? Numbered(u"Res_", i, u"") : std::u16string(u"Res");
            return Candidate{shortName, folder + shortName + u"/"};
        },
        name);
}

int32_t NameResourcePart(CQuirPartNameRegistry& registry, const char16_t* folder, CWideString& name)
{
    const std::u16string base = Text(folder);
    return registry.NameFree(
        [&](int32_t i) {
            // Variant 0 becomes number 1 and the loop skips 1, so the names run Res_1.xml,
            // Res_2.xml, Res_3.xml without a repeat.
            std::u16string path = base + u"Res_" + Number(i ? i : 1) + u".xml";
            return Candidate{path, path};
        },
        name);
}

int32_t NameImageItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                      CWideString& name)
{
    // Only the extension is checked; the folder is a path and may hold slashes. `name` is left
    // untouched on a refusal.
    if (LeavesFolder(ext))
        return 5;
    return NameOnce(registry, Text(folder) + u"Image_" + Number(id) + WithExtension(ext), name);
}

int32_t NameMediaItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                      CWideString& name)
{
    if (LeavesFolder(ext))
        return 5;
    return NameOnce(registry, Text(folder) + u"Media_" + Number(id) + WithExtension(ext), name);
}

int32_t NameFontItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t id, const char16_t* ext,
                     CWideString& name)
{
    if (LeavesFolder(ext))
        return 5;
    return NameOnce(registry, Text(folder) + u"Font_" + Number(id) + WithExtension(ext), name);
}

int32_t NameFontClusterItem(CQuirPartNameRegistry& registry, const char16_t* folder, int32_t number,
                            CWideString& name)
{
    return NameOnce(registry, Text(folder) + u"EmbeddedFontCluster_" + Number(number) + u".efc", name);
}

int32_t NameSignaturePart(CQuirPartNameRegistry& registry, int32_t number, CWideString& name)
{
    // The false keeps this name out of the registry, so asking again for the same number changes
    // nothing there.
    return NameOnce(registry, Base(registry) + u"Signature/Signature_" + Number(number) + u".xml", name, false);
}

int32_t NameStyleTablePart(CQuirPartNameRegistry& registry, const char16_t* folder, CWideString& name)
{
    return NameOnce(registry, Text(folder) + u"StyleTable.xml", name);
}

int32_t NameStructureRootPart(CQuirPartNameRegistry& registry, CWideString& name)
{
    return NameOnce(registry, Base(registry) + u"StructureRoot.xml", name);
}

int32_t NameFormsPart(CQuirPartNameRegistry& registry, CWideString& name)
{
    return NameOnce(registry, Base(registry) + u"Forms.xml", name);
}

int32_t NameFormDataPart(CQuirPartNameRegistry& registry, const char16_t* formName, bool defaultData,
                         CWideString& name)
{
    if (LeavesFolder(formName))
        return 5;
    // The two endings keep a form's default data and its current data in separate parts.
    return NameOnce(registry, Base(registry) + Text(formName) + (defaultData ? u"_DefaultData.xml" : u"_Data.xml"),
                    name);
}

int32_t NameSecurityPart(CQuirPartNameRegistry& registry, CWideString& name)
{
    return NameOnce(registry, Base(registry) + u"Sec.xml", name);
}

bool PartNameLeavesFolder(const char16_t* name) { return LeavesFolder(name); }

int32_t NameExtensionPart(CQuirPartNameRegistry& registry, const char16_t* extensionName, CWideString& name)
{
    if (LeavesFolder(extensionName))
        return 5;
    const std::u16string stem = Base(registry) + u"Extension/" + Text(extensionName);
    // The number goes before the ending, as in "Extension/Name(2).dat".
    return NameNumberedFree(registry, stem, u".dat", name);
}

int32_t NameLaunchFileItem(CQuirPartNameRegistry& registry, const char16_t* ext, CWideString& name)
{
    if (LeavesFolder(ext))
        return 5;
    const std::u16string stem = Base(registry) + u"LaunchAction/File";
    return NameNumberedFree(registry, stem, WithExtension(ext), name);
}

int32_t NameCoverItem(CQuirPartNameRegistry& registry, const char16_t* docId, const char16_t* ext,
                      CWideString& name)
{
    // Both texts end up in the file name, so both are checked. DocID "7" with "png" gives
    // "/DocInfo7Cover.png", then "/DocInfo7Cover(2).png".
    if (LeavesFolder(docId) || LeavesFolder(ext))
        return 5;
    const std::u16string stem = u"/DocInfo" + Text(docId) + u"Cover";
    return NameNumberedFree(registry, stem, WithExtension(ext), name);
}

std::u16string PathRelativeToFolder(const CWideString& path, const std::u16string& folder)
{
    std::u16string name(path.GetText(), static_cast<size_t>(path.GetLength()));
    // The comparison is exact, case included. A path equal to the folder is returned whole, so the
    // result is not empty for it.
    if (!folder.empty() && name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0)
        return name.substr(folder.size());
    return name;
}
