/*
 * Builds the fonts, the pen and the page graphics of the example book. AddFamilyResources runs
 * once per document and leaves its objects in g_resources under the document pointer;
 * AddFamilyPage finds them there for each page. The Make functions only create objects. A page
 * object is first added to the page's resources and then shown through Place, which wraps it in a
 * graphic reference with its own box. What varies from page to page is worked out from the page
 * number.
 */
#include "FamilyContent.h"

#include "ExampleHelpers.h"

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FamilyPictures.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Image.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Text.h"

namespace {

struct FamilyResources {
    IQOBFont* body = nullptr;
    IQOBFont* mono = nullptr;
    IQOBDrawParam* pen = nullptr;
};

// The resources of each document being built (one book at a time).
std::map<IQOBDoc*, FamilyResources> g_resources;

// A file that cannot be opened gives an empty vector, which AddFamilyResources takes as failure.
std::vector<uint8_t> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The record points into bytes, so the vector must outlive it and must not be resized meanwhile.
// The copy leaves out the terminator; the zeroed name supplies it.
QOBNamedBuffer Named(const char16_t* extension, std::vector<uint8_t>& bytes)
{
    QOBNamedBuffer buffer{};
    std::char_traits<char16_t>::copy(buffer.name, extension, std::char_traits<char16_t>::length(extension));
    buffer.count = static_cast<uint32_t>(bytes.size());
    buffer.data = bytes.data();
    return buffer;
}

void Place(IQOBDoc* doc, IQOBPageBlock* block, IQOBGraphicUnit* unit, QOBRect box, IQOBDrawParam* drawParam)
{
    auto* placed = Make<IQOBGraphicRef>(doc, QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(unit);
    placed->SetBoundary(box);
    placed->SetDrawParam(drawParam);
    block->AddPageObject(placed);
}

IQOBText* MakeText(IQOBDoc* doc, const FamilyResources& res, int32_t number, int32_t version)
{
    auto* text = Make<IQOBText>(doc, QOB_KIND_TEXT);
    text->SetFont(res.body);
    text->SetFontSize(10.5);
    if (version >= QOB_VERSION_11)
        text->SetHScale(0.95);
    // The title mixes characters outside ASCII with ones that XML reserves. The code record only
    // points at this string and at the arrays below, so they have to live until AddTextCode has
    // returned.
    std::u16string title = u"Page " + Widen(std::to_string(number)) + u" \u2014 caf\u00e9 & <text>";
    TextCodeRecord code{};
    code.text = title.c_str();
    code.x = 20;
    code.y = 30;
    const uint32_t glyphs[] = {51, 68};
    CGTransformRecord transform{0, 2, 2, glyphs, 0, nullptr};
    code.transformCount = 1;
    code.transforms = &transform;
    const KerningRecord kerning[] = {{1, -40}};
    if (version == QOB_VERSION_12) {
        code.kerningCount = 1;
        code.kernings = kerning;
    }
    text->AddTextCode(code);
    TextCodeRecord line{};
    line.text = u"The quick brown fox jumps over the lazy dog.";
    line.x = 20;
    line.y = 45;
    line.wordSpace = 1.5;
    text->AddTextCode(line);
    return text;
}

IQOBText* MakeFolio(IQOBDoc* doc, const FamilyResources& res, int32_t number)
{
    auto* folio = Make<IQOBText>(doc, QOB_KIND_TEXT);
    folio->SetFont(res.mono);
    folio->SetFontSize(8);
    std::u16string digits = Widen(std::to_string(number));
    TextCodeRecord code{};
    code.text = digits.c_str();
    code.x = 105;
    code.y = 285;
    folio->AddTextCode(code);
    return folio;
}

IQOBPath* MakeCurve(IQOBDoc* doc, int32_t number)
{
    auto* path = Make<IQOBPath>(doc, QOB_KIND_PATH);
    path->AddStart(20, 60);
    // The first control point moves with the page: 50 + 10 % 7 = 53 on page 10. It stays between
    // 50 and 56, so the curve keeps inside the box from 50 to 70 that AddFamilyPage gives it.
    path->AddCubicBezier(60, 50 + number % 7, 120, 70, 190, 60);
    path->AddLine(190, 64);
    path->AddArc(4, 4, 0, false, true, 186, 68);
    path->AddClose(true);
    path->SetFill(number % 2 == 0);
    return path;
}

IQOBImage* MakePicture(IQOBDoc* doc, int32_t number)
{
    auto* image = Make<IQOBImage>(doc, QOB_KIND_IMAGE);
    // The kinds repeat every six pages. Page 11 gives (11 - 1) % 6 = 4, so a png named "png-11" of
    // 48 by 32 pixels.
    std::string kind = family_pictures::KindOfPage(number);
    image->SetName(Widen(kind + "-" + std::to_string(number)).c_str());
    family_pictures::Size size = family_pictures::SizeOf(kind);
    image->SetWidth(size.width);
    image->SetHeight(size.height);
    if (kind == "png" || kind == "jpg") {
        std::vector<uint8_t> bytes =
            kind == "png" ? family_pictures::MakePng(number) : family_pictures::MakeJpeg(number);
        QOBNamedBuffer file = Named(kind == "png" ? u"png" : u"jpg", bytes);
        image->SetImageData(&file);
    } else {
        // The info vector holds the 40-byte header with the palette right behind it, so the header
        // pointer reaches both: 40 + 4 * 2 = 48 bytes for b1 and 40 + 4 * 256 = 1064 for g8. The
        // vectors end with this branch, and the pointers with them.
        family_pictures::Dib dib = family_pictures::MakeDib(kind, number);
        image->SetImageData(reinterpret_cast<const QOBBitmapInfoHeader*>(dib.info.data()), dib.bits.data());
    }
    return image;
}

}  // namespace

bool AddFamilyResources(IQOBDoc* doc, int32_t subset, int32_t version)
{
    // Both fonts are read before the document is touched, so a failure adds nothing to it and
    // leaves no entry in g_resources.
    std::vector<uint8_t> body = ReadFile(kBodyFontFile);
    std::vector<uint8_t> mono = ReadFile(kMonoFontFile);
    if (body.empty() || mono.empty())
        return false;
    FamilyResources res;
    IQOBResource* shared = doc->GetPublicRes();

    res.body = Make<IQOBFont>(doc, QOB_KIND_FONT);
    res.body->SetFontName(u"DejaVu Sans");
    res.body->SetFamilyName(u"DejaVu Sans");
    res.body->SetWeight(400);
    QOBNamedBuffer bodyFile = Named(u"ttf", body);
    res.body->AddFontFile()->SetFontData(&bodyFile);
    FontWidthsInfo widths{1000, {-900, 1000}, u"[32 [318 401 460]]", nullptr};
    res.body->SetFontWidthsInfo(&widths);
    if (version >= QOB_VERSION_11)
        res.body->SetFontDescriptor(0, 0, 0);

    auto* cluster = Make<IQOBFontPackage>(doc, QOB_KIND_FONT_PACKAGE);
    QOBNamedBuffer monoFile = Named(u"ttf", mono);
    // These numbers link the steps, which fixes their order: AddFont needs the block of the font
    // data and the table of the map, and SetClusterFont needs the entry that comes from AddFont.
    int32_t block = 0;
    int32_t table = 0;
    int32_t entry = 0;
    cluster->AddFontData(&monoFile, &block);
    // Digits are enough, as this font sets only the page number; '7' maps to glyph 26.
    const FontMapEntry digits[] = {{'0', 19}, {'1', 20}, {'2', 21}, {'3', 22}, {'4', 23},
                                   {'5', 24}, {'6', 25}, {'7', 26}, {'8', 27}, {'9', 28}};
    FontMapTableRecord map{10, 0, 2, digits};
    cluster->AddMapTable(&map, &table);
    cluster->AddFont(block, table, &entry);
    res.mono = Make<IQOBFont>(doc, QOB_KIND_FONT);
    res.mono->SetFontName(u"DejaVu Sans Mono");
    res.mono->AddFontFile()->SetClusterFont(cluster, entry);
    if (version >= QOB_VERSION_11 && subset != QOB_SUBSET_A)
        res.mono->SetEncoding(QOB_ENCODING_PRC);

    res.pen = Make<IQOBDrawParam>(doc, QOB_KIND_DRAW_PARAM);
    res.pen->SetStrokeColor(0, 64, 160);
    res.pen->SetFillColor(255, 230, 200, 160);
    res.pen->SetLineWidth(0.75);
    res.pen->SetLineJoin(1);
    const double dash[] = {3, 1};
    res.pen->SetDash(dash, 2);

    for (IQOBObject* object : std::initializer_list<IQOBObject*>{res.body, cluster, res.mono, res.pen})
        shared->AddObject(object);
    g_resources[doc] = res;
    return true;
}

void AddFamilyPage(IQOBDoc* doc, IQOBPage* page, int32_t number, int32_t version)
{
    // No entry means that AddFamilyResources failed or has not run for this document; the page
    // then gets none of these objects.
    auto found = g_resources.find(doc);
    if (found == g_resources.end())
        return;
    const FamilyResources& res = found->second;
    IQOBResource* own = page->AddPageRes();
    IQOBText* text = MakeText(doc, res, number, version);
    IQOBText* folio = MakeFolio(doc, res, number);
    IQOBPath* curve = MakeCurve(doc, number);
    IQOBImage* picture = MakePicture(doc, number);
    for (IQOBObject* object : std::initializer_list<IQOBObject*>{text, folio, curve, picture})
        own->AddObject(object);

    IQOBLayer* layer = page->GetContent()->AddLayer();
    IQOBPageBlock* block = layer->AddPageBlock();
    // Encloses the four boxes below, down to the folio's lower edge at 290.
    block->SetBoundary(QOBRect{20, 20, 190, 290});
    block->SetFlag(QOB_BLOCK_REFLOW_AS_BLOCK);
    Place(doc, block, text, QOBRect{20, 20, 190, 50}, nullptr);
    Place(doc, block, curve, QOBRect{20, 50, 190, 70}, res.pen);
    // The box is 40 by 30 for every kind, whatever the picture's size in pixels.
    Place(doc, block, picture, QOBRect{20, 80, 60, 110}, nullptr);
    Place(doc, block, folio, QOBRect{100, 280, 110, 290}, nullptr);
}
