// Saves a two-page book with the package builder for the document kernel's
// layout and copy tests:
//   zem_layout_book OUTPUT [VERSION [layout]]
// Page 1: four layers (body, annotation, foreground, background) carrying
// every Layout word, each layer with blocks of every Layout word holding a
// filled rectangle. Page 2: a composite unit whose rectangle and draw
// parameter live in the unit's own resources, placed twice. VERSION 256, 257
// or 258 (257 by default), subset QUIR_Full; "layout" leaves page 2 out. Prints the save's result code
// and exits 0 when it is 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/CodePage.h"
#include "qob/QOBKernel.h"
#include "qob/objects/CompositeUnit.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"

namespace {

// Builds a small book in memory through the package builder's factory and writes it with a single
// save. The main function opens the kernel, has one function per page fill the document, saves,
// and then tears down in reverse order: file first, kernel last. Shapes and colours follow one
// path: the factory makes them, a resource takes them, and a graphic reference places them on a
// page block. A composite unit repeats that path inside itself, with its own resource and content.
std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text).value_or(u""); }

// The result is the base type and callers cast it with static_cast, so the kind passed must match
// the interface cast to; nothing checks it at run time.
IQOBObject* Make(IQOBDoc* doc, int32_t kind) { return doc->GetObjectFactory()->CreateObject(kind); }

IQOBPath* Rectangle(IQOBDoc* doc, double x, double y, double w, double h)
{
    auto* path = static_cast<IQOBPath*>(Make(doc, QOB_KIND_PATH));
    path->SetFill(true);
    path->SetStroke(false);
    // Lines, which every version holds (1.0 has no rectangles).
    path->AddStart(x, y);
    // Three lines draw three sides; the side from (x, y + h) back to the start is left to the
    // close.
    path->AddLine(x + w, y);
    path->AddLine(x + w, y + h);
    path->AddLine(x, y + h);
    path->AddClose(true);
    return path;
}

IQOBDrawParam* Fill(IQOBDoc* doc, int32_t red, int32_t green, int32_t blue)
{
    auto* drawParam = static_cast<IQOBDrawParam*>(Make(doc, QOB_KIND_DRAW_PARAM));
    drawParam->SetFillColor(red, green, blue);
    return drawParam;
}

// A null draw parameter leaves the reference without one, which suits a composite unit whose
// content brings its own colour.
IQOBGraphicRef* Placed(IQOBDoc* doc, IQOBGraphicUnit* unit, IQOBDrawParam* drawParam, float x, float y)
{
    auto* placed = static_cast<IQOBGraphicRef*>(Make(doc, QOB_KIND_GRAPHIC_REF));
    placed->SetGraphicUnit(unit);
    if (drawParam)
        placed->SetDrawParam(drawParam);
    // The first four numbers are the identity, so the object is only shifted by (x, y), neither
    // scaled nor turned.
    const float ctm[6] = {1, 0, 0, 1, x, y};
    placed->SetCTM(ctm);
    return placed;
}

IQOBPage* NewPage(IQOBDoc* doc)
{
    IQOBPage* page = doc->AddPage();
    const QOBPageBox box{0, 0, 200, 150};
    for (int32_t type : {QOB_BOX_PHYSICAL, QOB_BOX_APPLICATION, QOB_BOX_CONTENT})
        page->SetPageBox(type, box);
    return page;
}

void LayoutPage(IQOBDoc* doc)
{
    IQOBPage* page = NewPage(doc);
    IQOBResource* res = page->AddPageRes();
    // Each pair is a layer type and the layout word set on that layer.
    const int32_t layers[4][2] = {{QOB_LAYER_BODY, QOB_LAYOUT_CANVAS},
                                  {QOB_LAYER_ANNOTATION, QOB_LAYOUT_WRAP},
                                  {QOB_LAYER_FOREGROUND, QOB_LAYOUT_HORIZON},
                                  {QOB_LAYER_BACKGROUND, QOB_LAYOUT_NONE}};
    const int32_t layouts[4] = {QOB_LAYOUT_CANVAS, QOB_LAYOUT_HORIZON, QOB_LAYOUT_NONE, QOB_LAYOUT_WRAP};
    IQOBDrawParam* colour = Fill(doc, 200, 30, 30);
    res->AddObject(colour);
    for (int32_t l = 0; l < 4; ++l) {
        IQOBLayer* layer = page->GetContent()->AddLayer();
        layer->SetType(layers[l][0]);
        layer->SetLayOut(layers[l][1]);
        for (int32_t b = 0; b < 4; ++b) {
            IQOBPageBlock* block = layer->AddPageBlock();
            // The start shifts by one per layer, so each layer still gets the four words: layer 1
            // runs horizon, none, wrap, canvas, the last from (3 + 1) % 4 = 0.
            block->SetLayerOut(layouts[(b + l) % 4]);
            IQOBPath* path = Rectangle(doc, 0, 0, 10, 10);
            res->AddObject(path);
            // The last block of the last layer starts at (145, 115), so its 10 by 10 square ends
            // at (155, 125), inside the 200 by 150 page.
            block->AddPageObject(Placed(doc, path, colour, 10.0f + 45.0f * float(b), 10.0f + 35.0f * float(l)));
        }
    }
}

void CompositePage(IQOBDoc* doc)
{
    IQOBPage* page = NewPage(doc);
    IQOBResource* res = page->AddPageRes();
    auto* unit = static_cast<IQOBCGU*>(Make(doc, QOB_KIND_COMPOSITE_UNIT));
    unit->SetWidth(60);
    unit->SetHeight(40);
    IQOBResource* own = unit->GetResources();
    IQOBDrawParam* green = Fill(doc, 0, 160, 0);
    IQOBPath* square = Rectangle(doc, 5, 5, 30, 30);
    own->AddObject(green);
    own->AddObject(square);
    unit->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(Placed(doc, square, green, 0, 0));
    res->AddObject(unit);
    IQOBDrawParam* blue = Fill(doc, 0, 0, 200);
    IQOBPath* bar = Rectangle(doc, 0, 0, 150, 10);
    res->AddObject(blue);
    res->AddObject(bar);
    IQOBPageBlock* block = page->GetContent()->AddLayer()->AddPageBlock();
    block->AddPageObject(Placed(doc, bar, blue, 20, 120));
    // The square sits at (5, 5) in the unit, so this shift puts its corner at (25, 25) and the
    // next one at (115, 65).
    block->AddPageObject(Placed(doc, unit, nullptr, 20, 20));
    block->AddPageObject(Placed(doc, unit, nullptr, 110, 60));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zem_layout_book OUTPUT [VERSION [layout]]\n");
        return 2;
    }
    if (QOB_Initialize(nullptr) != 1) {
        QOB_Destroy();
        return 1;
    }
    IQOBFile* file = QOB_CreateFile(nullptr);
    IQOBDoc* doc = file ? file->AddDocument() : nullptr;
    // Stays 1 when no file or document could be made, so that case is reported as a failure too.
    int32_t code = 1;
    if (doc) {
        LayoutPage(doc);
        if (argc < 4 || std::string(argv[3]) != "layout")
            CompositePage(doc);
        code = file->Save(Wide(argv[1]).c_str(), QOB_SUBSET_FULL, argc > 2 ? std::atoi(argv[2]) : 257, nullptr);
    }
    if (file)
        QOB_DeleteFile(file);
    QOB_Destroy();
    // The exit status folds every non-zero code into 1, so the exact save result is found in this
    // output.
    std::printf("%d\n", code);
    return code == 0 ? 0 : 1;
}
