// The PDF engine's fonts: one font object per PDF font the pages use, named
// after the font without its subset tag; subset A books embed a subset of
// the substitute face of each font for the characters used.
#include <string>

#include "core/DocBuilder.h"
#include "engines/pdf/PdfEngine.h"
#include "fonts/FontSubsetEmbedder.h"
#include "hul/HULDataObjs.h"
#include "qob/objects/Font.h"
#include "quircore/ConvertOptions.h"

namespace {

// "ABCDEF+Name" -> "Name".
std::u16string WithoutSubsetTag(const std::u16string& name)
{
    if (name.size() > 7 && name[6] == u'+') {
        bool tag = true;
        for (size_t k = 0; k < 6; ++k)
            tag = tag && name[k] >= u'A' && name[k] <= u'Z';
        if (tag)
            return name.substr(7);
    }
    return name;
}

bool NameHas(const std::u16string& name, std::u16string_view part)
{
    return name.find(part) != std::u16string::npos;
}

}  // namespace

CGLADocManager::FontRecord* CGLADocManager::GetFont(int32_t objectNumber, const std::u16string& faceName)
{
    int32_t key = objectNumber;
    if (objectNumber <= 0) {
        // Fonts without an object of their own are told apart by face name.
        const auto found = fontsByFace.find(faceName);
        key = found != fontsByFace.end() ? found->second : -static_cast<int32_t>(fontsByFace.size()) - 1;
        fontsByFace.emplace(faceName, key);
    }
    if (const auto found = fonts.find(key); found != fonts.end())
        return found->second.get();
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* font = factory ? static_cast<IQOBFont*>(factory->CreateObject(QOB_KIND_FONT)) : nullptr;
    if (!font)
        return nullptr;
    builder->AddPublicResource(font);
    auto record = std::make_unique<FontRecord>();
    record->font = font;
    const HUL_DATA_FONT* source = objectNumber > 0 && pageFonts ? pageFonts->Find(objectNumber) : nullptr;
    std::u16string name = source ? (!source->baseName.empty() ? source->baseName : source->name) : faceName;
    name = WithoutSubsetTag(name);
    if (name.empty())
        name = u"Times New Roman";
    record->name = name;
    font->SetFontName(name.c_str());
    if (source && !source->familyName.empty())
        font->SetFamilyName(WithoutSubsetTag(source->familyName).c_str());
    if ((source && source->bold) || NameHas(name, u"Bold"))
        font->SetWeight(255);
    if (NameHas(name, u"Italic") || NameHas(name, u"Oblique"))
        font->SetItalic(-1);
    font->SetUnicodeText(true);
    FontRecord* made = record.get();
    fonts.emplace(key, std::move(record));
    return made;
}

void CGLADocManager::EmbedFonts()
{
    if (!options || options->QUIRFileType != 2)
        return;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    IQOBFontPackage* package = nullptr;
    for (const auto& [key, record] : fonts) {
        if (!record->font || record->codes.empty())
            continue;
        if (!package) {
            package = factory ? static_cast<IQOBFontPackage*>(factory->CreateObject(QOB_KIND_FONT_PACKAGE)) : nullptr;
            if (!package)
                return;
            builder->AddPublicResource(package);
        }
        FontSubsetEmbedder embedder;
        embedder.Open(record->name.c_str(), options);
        int32_t index = 0;
        for (char16_t code : record->codes)
            embedder.AddCode(code, index++);
        if (!embedder.WriteEmbedded(package, record->font, builder->GetWorkingFolder().c_str()))
            ReportMessage("A font of the PDF document could not be embedded.", QUIR_MESSAGE_WARNING);
    }
}
