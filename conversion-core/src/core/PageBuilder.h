#pragma once
// CZulPageBuilder: one output page under construction: the builder-kernel
// page, its resources, its body layer and the current content block, with a
// cache of the colour objects the page uses. Made by an engine, Initialized,
// handed to CZulDocBuilder::AddPage, which owns it from then on.
//
// Page content is the page's body layer; each "content layer" of the
// engines is one page block of it, closed with CloseContentLayer so that the
// next content starts a new block.
#include <cstdint>
#include <memory>
#include <vector>

#include "qob/QOBKernel.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"

class CZulDocBuilder;

class CZulPageBuilder
{
public:
    CZulPageBuilder() = default;
    virtual ~CZulPageBuilder();
    CZulPageBuilder(const CZulPageBuilder&) = delete;
    CZulPageBuilder& operator=(const CZulPageBuilder&) = delete;

    // The page, its resources, content and body layer: 0; 16898 without a
    // document, 16900 no page, 16901 no resources, 16902 no content.
    int32_t Initialize(CZulDocBuilder* builder);

    // Puts a page object into the current content block (made when there is
    // none): 0; 16902 when the block cannot be made; 16903 for null.
    int32_t AddContent(IQOBGraphicRef* object);
    // The current content block, made on first use; null when it cannot be made.
    IQOBPageBlock* GetContentLayer();
    // Gives the current block layerRecord as its boundary and forgets it.
    void CloseContentLayer();
    // Adds an object to the page's resources when they exist.
    void AddPageResource(IQOBObject* object);
    // Sets page boxes 0, 1 and 2 to the rectangle (left, top, right, bottom).
    void SetPageBoxes(const QOBRect& rect);

    // Colour object of the page; null for opaque black (255, 0, 0, 0), which
    // needs none, or when it cannot be made. One object per colour.
    IQOBDrawParam* GetColor(int32_t alpha, int32_t red, int32_t green, int32_t blue);

    int32_t PageNumber = 0;
    QOBRect layerRecord{0.0, 0.0, 0.0, 0.0};
    double pageValues[16] = {};

    CZulDocBuilder* docBuilder = nullptr;
    IQOBPage* page = nullptr;
    IQOBResource* resources = nullptr;
    IQOBLayerList* content = nullptr;
    IQOBLayer* layers = nullptr;
    IQOBPageBlock* currentLayer = nullptr;

private:
    struct ColorEntry {
        int32_t alpha, red, green, blue;
        IQOBDrawParam* object;
    };
    std::vector<ColorEntry> m_colorCache;
};
