// The rules the object families check when a book is saved, case by case
// over every subset and version, built through the public interfaces as a
// caller builds a book: the documented code, and no output file unless the
// save succeeded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "SaveRulesSupport.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Image.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Text.h"

namespace {

// What a case builds on: the document, one page and its resource container.
struct Book {
    IQOBDoc* doc;
    IQOBPage* page;
    IQOBResource* res;

    // Unlike Add in FamilyRulesTableTest.cpp, this attaches the object to nothing. A case must add
    // it to the resources, a page block or another object, or the save has no way to reach it. The
    // cast is unchecked, so T must match kind.
    template <class T>
    T* Make(int32_t kind)
    {
        return static_cast<T*>(doc->GetObjectFactory()->CreateObject(kind));
    }

    // One start point and one line are enough to avoid 4121, the code for a path without segments.
    // Each call makes a new path.
    IQOBPath* Path()
    {
        auto* path = Make<IQOBPath>(QOB_KIND_PATH);
        path->AddStart(0, 0);
        path->AddLine(10, 10);
        res->AddObject(path);
        return path;
    }

    // The boundary is set because version 1.0 gives 4412 without one. A null unit is passed
    // through on purpose by the case that expects 4411.
    IQOBGraphicRef* Placed(IQOBGraphicUnit* unit)
    {
        auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
        placed->SetGraphicUnit(unit);
        placed->SetBoundary(QOBRect{0, 0, 10, 10});
        Block()->AddPageObject(placed);
        return placed;
    }

    // Every call opens a new layer as well as a new block, so two Placed() calls, as in "valid
    // content", put their objects on two separate layers.
    IQOBPageBlock* Block() { return Layer()->AddPageBlock(); }
    IQOBLayer* Layer() { return page->GetContent()->AddLayer(); }

    // A font whose program is an entry of a font cluster.
    IQOBFont* Font()
    {
        auto* cluster = Make<IQOBFontPackage>(QOB_KIND_FONT_PACKAGE);
        // The program, the map entry and both records are locals that end with this call, while
        // the save comes later, so the cluster must not depend on them after the Add calls return.
        uint8_t program[] = {0, 1, 0, 0};
        QOBNamedBuffer data{u"ttf", sizeof(program), program};
        FontMapEntry entry{0x41, 1};
        FontMapTableRecord map{1, 0, 4, &entry};
        int32_t block = 0, table = 0, count = 0;
        cluster->AddFontData(&data, &block);
        cluster->AddMapTable(&map, &table);
        // Must follow the two calls above, which fill in block and table. The value it stores in
        // count is then what SetClusterFont uses to pick the font within the cluster.
        cluster->AddFont(block, table, &count);
        auto* font = Make<IQOBFont>(QOB_KIND_FONT);
        font->SetFontName(u"Body");
        font->AddFontFile()->SetClusterFont(cluster, count);
        res->AddObject(cluster);
        res->AddObject(font);
        return font;
    }

    // A null code gives a text without codes. Such a text is left out of the save, so it gives 0
    // in all columns although it has no font either, while a text with codes and no font gives
    // 4210.
    IQOBText* Text(const TextCodeRecord* code)
    {
        auto* text = Make<IQOBText>(QOB_KIND_TEXT);
        if (code != nullptr)
            text->AddTextCode(*code);
        res->AddObject(text);
        return text;
    }

    // The image starts without data, which alone gives 4152. Cases that set one bad property and
    // nothing else therefore also show which rule is checked first.
    IQOBImage* Image()
    {
        auto* image = Make<IQOBImage>(QOB_KIND_IMAGE);
        res->AddObject(image);
        return image;
    }
};

// An image store without items.
class EmptyStore : public IQOBDataPackage
{
public:
    // Refuses every index and leaves the record untouched. Item 1 of this store therefore fails
    // the save with the general code 1, whereas item -1 gets 4153, a code of its own.
    bool GetItemFormat(int32_t index, QOBNamedBuffer* record) override { return false; }
    void ReleaseItem(int32_t index) override {}
};

// Global because images are given its address and the save runs after the case's build function
// has returned.
EmptyStore g_emptyStore;

// Shared by all text cases and therefore const. A case that needs a variation changes a copy, as
// the kerning case does.
const TextCodeRecord kCode{u"abc", 1, 2, false, false, 0, 0, 0, 0, nullptr, 0, nullptr};
// Differs from the identity {1, 0, 0, 1, 0, 0} in the last two numbers alone, a shift by 5 and 5.
// That is enough for version 1.0 to refuse it as a clip transform.
const float kShifted[6] = {1, 0, 0, 1, 5, 5};

std::vector<uint8_t> Bitmap(uint16_t bits, uint32_t colorsUsed)
{
    // Room for a 40-byte header, 256 palette entries of 4 bytes and 64 bytes of pixels, 1128 in
    // all. A 4 by 4 picture needs 16 pixel bytes at 8 bits and, as rows are padded to 4 bytes,
    // also at 4 bits.
    std::vector<uint8_t> bytes(40 + 4 * 256 + 64, 0);
    QOBBitmapInfoHeader header{40, 4, 4, 1, bits, 0, 0, 0, 0, colorsUsed, 0};
    std::memcpy(bytes.data(), &header, sizeof(header));
    return bytes;
}

// Codes for A 1.0, A 1.1, A 1.2, M 1.1, M 1.2, Full 1.0, Full 1.1, Full 1.2.
struct FamilyCase {
    // Becomes the test's name through CaseTestName, so it has to differ from that of every other
    // row.
    const char* name;
    std::function<void(Book&)> build;
    int32_t codes[8];
};

const FamilyCase kCases[] = {
    {"valid content",
     [](Book& b) {
         // The baseline: it runs Text, Font, Placed and Path and expects 0 everywhere. When this
         // row fails, look at the helpers or at a rule they newly break before looking at the
         // other rows.
         IQOBText* text = b.Text(&kCode);
         text->SetFont(b.Font());
         b.Placed(text);
         b.Placed(b.Path());
     },
     {0, 0, 0, 0, 0, 0, 0, 0}},
    // Texts.
    {"text without font", [](Book& b) { b.Text(&kCode); }, {4210, 4210, 4210, 4210, 4210, 4210, 4210, 4210}},
    {"text size 0",
     [](Book& b) {
         IQOBText* text = b.Text(&kCode);
         // The font is set so that the size is the sole fault; without it the code would be 4210,
         // as in the row above.
         text->SetFont(b.Font());
         text->SetFontSize(0);
     },
     {4215, 4215, 4215, 4215, 4215, 4215, 4215, 4215}},
    {"text horizontal scale 0.8",
     [](Book& b) {
         IQOBText* text = b.Text(&kCode);
         text->SetFont(b.Font());
         text->SetHScale(0.8);
     },
     {4214, 0, 0, 0, 0, 4214, 0, 0}},
    {"text kerning",
     [](Book& b) {
         KerningRecord kerning{1, -20};
         // Works on a copy because kCode is shared. The copy and the kerning record it points to
         // both end with this function, before the save. Versions 1.0 and 1.1 answer 4217, and 1.2
         // accepts kerning in every subset.
         TextCodeRecord code = kCode;
         code.kerningCount = 1;
         code.kernings = &kerning;
         b.Text(&code)->SetFont(b.Font());
     },
     {4217, 4217, 0, 4217, 0, 4217, 4217, 0}},
    {"text without codes is left out", [](Book& b) { b.Text(nullptr); }, {0, 0, 0, 0, 0, 0, 0, 0}},
    // Fonts.
    {"font without name", [](Book& b) { b.Font()->SetFontName(nullptr); },
     {4201, 4201, 4201, 4201, 4201, 4201, 4201, 4201}},
    {"font without program",
     [](Book& b) {
         // Made by hand because Font() attaches a program. Subset A insists on one and gives 4202,
         // while M and Full accept a font that has just a name.
         auto* font = b.Make<IQOBFont>(QOB_KIND_FONT);
         font->SetFontName(u"Loose");
         b.res->AddObject(font);
     },
     {4202, 4202, 4202, 0, 0, 0, 0, 0}},
    {"font file holder left empty",
     [](Book& b) {
         auto* font = b.Make<IQOBFont>(QOB_KIND_FONT);
         font->SetFontName(u"Loose");
         // Creates the holder and puts nothing in it. That is stricter than having no holder at
         // all: M and Full accept the font in the case above but give 4204 here, like A.
         font->AddFontFile();
         b.res->AddObject(font);
     },
     {4204, 4204, 4204, 4204, 4204, 4204, 4204, 4204}},
    {"font encoding 6", [](Book& b) { b.Font()->SetEncoding(6); }, {0, 0, 0, 4205, 4205, 0, 4205, 4205}},
    {"default vertical metrics (-880, 0)",
     [](Book& b) {
         FontWidthsInfo info{1000, {-880, 0}, nullptr, nullptr};
         b.Font()->SetFontWidthsInfo(&info);
     },
     {4206, 4206, 4206, 4206, 4206, 4206, 4206, 4206}},
    {"font descriptor italic", [](Book& b) { b.Font()->SetFontDescriptor(0, 1, 1); },
     {4207, 0, 0, 4207, 0, 4207, 4207, 0}},
    {"empty font cluster is left out",
     [](Book& b) { b.res->AddObject(b.Make<IQOBFontPackage>(QOB_KIND_FONT_PACKAGE)); },
     {0, 0, 0, 0, 0, 0, 0, 0}},
    // Paths.
    {"path without segments", [](Book& b) { b.res->AddObject(b.Make<IQOBPath>(QOB_KIND_PATH)); },
     {4121, 4121, 4121, 4121, 4121, 4121, 4121, 4121}},
    {"path rule 3", [](Book& b) { b.Path()->SetRule(3); }, {4122, 4122, 4122, 4122, 4122, 4122, 4122, 4122}},
    {"rectangle of width 0", [](Book& b) { b.Path()->AddRect(0, 0, 0, 5); }, {0, 4123, 4123, 4123, 4123, 0, 4123, 4123}},
    {"custom object on a path",
     [](Book& b) {
         // Name, version and one property are all filled in, so the 4020 in version 1.0 is about
         // custom objects as such and not about an incomplete one.
         IQOBCustomObject* custom = b.Path()->AddCustomObject();
         custom->SetAppName(u"app");
         custom->SetAppVersion(u"1");
         custom->AddProperty(u"k", u"v");
     },
     {4020, 0, 0, 0, 0, 4020, 0, 0}},
    // Draw parameters.
    {"line join 3",
     [](Book& b) {
         auto* pen = b.Make<IQOBDrawParam>(QOB_KIND_DRAW_PARAM);
         pen->SetLineJoin(3);
         b.res->AddObject(pen);
     },
     {4410, 4410, 4410, 4410, 4410, 4410, 4410, 4410}},
    {"miter limit 4",
     [](Book& b) {
         auto* pen = b.Make<IQOBDrawParam>(QOB_KIND_DRAW_PARAM);
         // Shares code 4410 with the line join case above, but depends on the version: 1.2 accepts
         // a miter limit, while a line join of 3 is refused in all columns.
         pen->SetMiterLimit(4);
         b.res->AddObject(pen);
     },
     {4410, 4410, 0, 4410, 0, 4410, 4410, 0}},
    // Images.
    {"image without data", [](Book& b) { b.Image(); }, {4152, 4152, 4152, 4152, 4152, 4152, 4152, 4152}},
    {"image width -1",
     [](Book& b) {
         IQOBImage* image = b.Image();
         // The image has no data either, so 4151 instead of 4152 shows that the width is checked
         // before the data. The unit width case below shows the same for 4150.
         image->SetWidth(-1);
     },
     {4151, 4151, 4151, 4151, 4151, 4151, 4151, 4151}},
    {"image unit width 0", [](Book& b) { b.Image()->SetUnitWidth(0); },
     {4150, 4150, 4150, 4150, 4150, 4150, 4150, 4150}},
    {"image store item -1",
     [](Book& b) { b.Image()->SetImageData(&g_emptyStore, -1); },
     {4153, 4153, 4153, 4153, 4153, 4153, 4153, 4153}},
    {"image store without the item", [](Book& b) { b.Image()->SetImageData(&g_emptyStore, 1); },
     {1, 1, 1, 1, 1, 1, 1, 1}},
    {"bitmap with 300 palette entries is refused",
     [](Book& b) {
         // The header claims 300 palette entries, which would take 1200 bytes and run past the
         // 1128-byte buffer, so the refusal has to come before a palette of that size is read. The
         // pixel pointer is 40 + 256 * 4 = 1064. The image then counts as one without data, hence
         // 4152.
         std::vector<uint8_t> bitmap = Bitmap(8, 300);
         b.Image()->SetImageData(reinterpret_cast<const QOBBitmapInfoHeader*>(bitmap.data()), bitmap.data() + 1064);
     },
     {4152, 4152, 4152, 4152, 4152, 4152, 4152, 4152}},
    {"4-bit bitmap",
     [](Book& b) {
         // With 4 bits and a used-colour count of 0 the palette has its full 16 entries, so the
         // pixels start at 40 + 16 * 4 = 104. The vector is gone by the time of the save, which
         // still has to succeed.
         std::vector<uint8_t> bitmap = Bitmap(4, 0);
         b.Image()->SetImageData(reinterpret_cast<const QOBBitmapInfoHeader*>(bitmap.data()), bitmap.data() + 104);
     },
     {0, 0, 0, 0, 0, 0, 0, 0}},
    // Page objects and clips.
    {"page object without unit", [](Book& b) { b.Placed(nullptr); }, {4411, 4411, 4411, 4411, 4411, 4411, 4411, 4411}},
    {"page object without boundary",
     [](Book& b) {
         // Assembled by hand because Placed() would set the boundary. Only version 1.0 demands
         // one.
         auto* placed = b.Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
         placed->SetGraphicUnit(b.Path());
         b.Block()->AddPageObject(placed);
     },
     {4412, 0, 0, 0, 0, 4412, 0, 0}},
    {"clip combine mode 3",
     [](Book& b) {
         auto* clip = b.Make<IQOBClip>(QOB_KIND_CLIP);
         // The shifted matrix would give 4132 in version 1.0, yet 4130 is expected there too, so
         // the combine mode is checked before the transform.
         clip->AddGraphicUnit(3, b.Path(), kShifted, nullptr);
         b.Placed(b.Path())->SetClip(clip);
     },
     {4130, 4130, 4130, 4130, 4130, 4130, 4130, 4130}},
    {"clip without unit",
     [](Book& b) {
         auto* clip = b.Make<IQOBClip>(QOB_KIND_CLIP);
         // The identity keeps the transform rule of version 1.0 out of this case, leaving the
         // missing unit as its fault.
         const float identity[6] = {1, 0, 0, 1, 0, 0};
         clip->AddGraphicUnit(QOB_CLIP_NEW_GROUP, nullptr, identity, nullptr);
         b.Placed(b.Path())->SetClip(clip);
     },
     {4131, 4131, 4131, 4131, 4131, 4131, 4131, 4131}},
    {"clip transform",
     [](Book& b) {
         auto* clip = b.Make<IQOBClip>(QOB_KIND_CLIP);
         // The same shifted matrix as in the combine mode case, now with a valid mode, so the
         // transform rule itself shows: 4132 in version 1.0 and no complaint from 1.1 on.
         clip->AddGraphicUnit(QOB_CLIP_NEW_GROUP, b.Path(), kShifted, nullptr);
         b.Placed(b.Path())->SetClip(clip);
     },
     {4132, 0, 0, 0, 0, 4132, 0, 0}},
    // Layers and page blocks.
    {"layer type 5", [](Book& b) { b.Layer()->SetType(5); }, {4330, 4330, 4330, 4330, 4330, 4330, 4330, 4330}},
    {"layer layout 7", [](Book& b) { b.Layer()->SetLayOut(7); }, {0, 0, 0, 4331, 4331, 4331, 4331, 4331}},
    {"page block flag 3", [](Book& b) { b.Block()->SetFlag(3); }, {0, 0, 0, 4321, 4321, 4321, 4321, 4321}},
    {"page block layout 9", [](Book& b) { b.Block()->SetLayerOut(9); }, {0, 0, 0, 4320, 4320, 4320, 4320, 4320}},
    {"page block anchor name", [](Book& b) { b.Block()->SetAnchorName(u"here"); }, {0, 0, 0, 0, 0, 4322, 0, 0}},
};

// Joins the shared rule check to this file's cases and Book. The class name is also the suite
// name, so it must differ from the fixtures of the other rule tables.
class FamilyRules : public PageRulesTest<FamilyCase, Book>
{
};

TEST_P(FamilyRules, GiveTheirCodeAndNoFile)
{
    ExpectCaseCodes();
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyRules, testing::ValuesIn(kCases),
                         [](const auto& info) { return CaseTestName(info.param.name); });

}  // namespace
