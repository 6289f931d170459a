/*
 * Collects the layers, page blocks and page objects of a page in memory until they are written as
 * XML. The inline setters only store values in fields, and the write methods take the writer, the
 * subset and the version and return a code. Layers and blocks sit in vectors of unique_ptr, so an
 * element keeps its address while its vector grows. Each class carries the document key given to
 * its constructor.
 */
#pragma once
// CQOBLayerList, CQOBLayer and CQOBPageBlock: the content tree of a page.
// A list owns its layers, a layer its page blocks; a page block lists page
// objects and holds a reference on each (released when the block is
// destroyed), so the document's object factory keeps a page object alive
// while any block lists it.
#include <memory>
#include <vector>

#include "base/GeoRect.h"
#include "base/WideString.h"
#include "qob/objects/Layer.h"

class CQOBGraphicRef;

class CQOBPageBlock final : public IQOBPageBlock
{
public:
    CQOBPageBlock(QOBDocumentKey key, int32_t id) : m_documentKey(key), m_id(id) {}
    ~CQOBPageBlock() override;
    // A copy would hold the same object pointers without references of its own, and both
    // destructors would then release them.
    CQOBPageBlock(const CQOBPageBlock&) = delete;
    CQOBPageBlock& operator=(const CQOBPageBlock&) = delete;

    void SetBoundary(const QOBRect& boundary) override;
    void SetFlag(int32_t flag) override { m_flag = flag; }
    void SetLayerOut(int32_t layout) override { m_layout = layout; }
    void Reserved(void* unused) override {}
    int32_t ReservedQuery() override { return 0; }
    bool AddPageObject(IQOBGraphicRef* object) override;
    bool InsertPageObject(IQOBGraphicRef* object, int32_t index) override;
    void SetAnchorName(const char16_t* name) override;

    int32_t GetID() const override { return m_id; }
    QOBDocumentKey GetDocumentKey() const { return m_documentKey; }
    const std::vector<IQOBGraphicRef*>& GetPageObjects() const { return m_objects; }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version);

private:
    // The free function is a friend because fields such as m_boundary, m_flag and m_anchorName
    // have no getter.
    friend int32_t WritePageBlockElement(IXmlWriter* writer, CQOBPageBlock* block, int32_t subset, int32_t version);

    QOBDocumentKey m_documentKey;
    int32_t m_id;
    CGeoRect m_boundary{0.0, 0.0, 0.0, 0.0};
    int32_t m_flag = QOB_BLOCK_NONE;
    int32_t m_layout = QOB_LAYOUT_NONE;
    std::vector<IQOBGraphicRef*> m_objects;
    CWideString m_anchorName;
};

class CQOBLayer final : public IQOBLayer
{
public:
    explicit CQOBLayer(QOBDocumentKey key) : m_documentKey(key) {}

    void Reserved(void* unused) override {}
    IQOBPageBlock* AddPageBlock() override;
    IQOBPageBlock* InsertPageBlock(int32_t index) override;
    void SetType(int32_t type) override { m_type = type; }
    void SetLayOut(int32_t layout) override { m_layout = layout; }
    void SetDrawParam(IQOBDrawParam* drawParam) override;
    int32_t WriteLayerElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    // Hands out the vector itself, not a copy, so adding a block while looping over it can
    // invalidate the loop's iterators.
    const std::vector<std::unique_ptr<CQOBPageBlock>>& GetBlocks() const { return m_blocks; }

private:
    QOBDocumentKey m_documentKey;
    int32_t m_type = QOB_LAYER_BODY;
    int32_t m_layout = QOB_LAYOUT_NONE;
    // The layer keeps an id and no pointer to the draw parameter, so it has nothing to release
    // when it is destroyed.
    int32_t m_drawParamId = 0;
    std::vector<std::unique_ptr<CQOBPageBlock>> m_blocks;
};

class CQOBLayerList final : public IQOBLayerList
{
public:
    explicit CQOBLayerList(QOBDocumentKey key) : m_documentKey(key) {}

    void Reserved(void* unused) override {}
    IQOBLayer* AddLayer() override;

    const std::vector<std::unique_ptr<CQOBLayer>>& GetLayers() const { return m_layers; }

private:
    QOBDocumentKey m_documentKey;
    std::vector<std::unique_ptr<CQOBLayer>> m_layers;
};

int32_t WritePageBlockElement(IXmlWriter* writer, CQOBPageBlock* block, int32_t subset, int32_t version);
