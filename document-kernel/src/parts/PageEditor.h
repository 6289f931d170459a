#pragma once
// CQuirPageEditor: the writer adapter of a page, whose second face is the
// page's editing interface (CastTo 127). A change marks the page modified,
// which keeps it in the page cache until the document's save writes its part.
// Built: the page area, placing, removing, grouping and ungrouping page
// objects, the template list (a template page is one the document hands out:
// 5 otherwise), character replacement, the page's actions and timeline, and
// page rotation.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "model/QuirNode.h"
#include "zem/QuirPage.h"

class CQuirPage;
class CQuirPageObject;
struct CQuirPagePart;

class CQuirPageEditor final : public CQuirPartAdapter, public IQuirPageEditor {
public:
    explicit CQuirPageEditor(CQuirNode* page);
    ~CQuirPageEditor() override;

    // Changed by the editor, or by an edit of a node below the page
    // (its actions, its timeline) reported through the adapter.
    bool IsModified() const override { return m_modified || CQuirPartAdapter::IsModified(); }
    // A change of the page made outside the editor (the structure index's regrouping).
    void MarkPageModified() { m_modified = true; }
    void ClearModified() override
    {
        m_modified = false;
        CQuirPartAdapter::ClearModified();
    }

    void* CastTo(int32_t id) override;
    // Edit permission (51); type outside 0-3 or no box gives 5.
    int32_t SetBox(int32_t type, const QuirRect* box) override;
    // Edit permission (null or nothing); the page's holder (made empty when
    // missing), whose edits mark the page modified. A new timeline takes a
    // new object ID; one without animations is not written.
    IQuirObject* GetOrCreateActions() override;
    void RemoveActions() override;
    IQuirObject* GetOrCreateTimeLine() override;
    void RemoveTimeLine() override;
    int32_t AddPageObject(IQuirObject** pageObject) override;
    int32_t AddPageObjectToLayer(int32_t layerType, IQuirObject** pageObject) override;
    int32_t AddPageObjectNear(IQuirObject** pageObject, IQuirObject* neighbour) override;
    int32_t AddPageObjectToLayerNear(int32_t layerType, IQuirObject** pageObject, IQuirObject* neighbour) override;
    // Edit permission (51); a new page object with a new ID and no unit yet,
    // in the layer at layerIndex (a new one of layerType past the last), or
    // with layerIndex < 0 in the first layer of layerType (made when none),
    // after the neighbour when that layer holds it, else at its end.
    int32_t InsertPageObjectAt(int32_t layerIndex, int32_t layerType, IQuirObject** pageObject,
                               IQuirObject* neighbour) override;
    // Edit permission (51); 3005 when no page object has the ID. With
    // releaseUnit the object's unit leaves its resource part too (written by
    // the page's save), unless it may still be drawn (ReleasePageUnit): then
    // 1, the object removed all the same.
    int32_t RemovePageObject(int32_t id, bool releaseUnit) override;
    // Edit permission; the members of the composite unit the object places
    // become page objects of the body layer under its CTM, and the object is
    // removed. objects (when given) receives a null-ended array freed with
    // the page's FreeArray. The count, -1 when the object is no composite, its
    // unit has its own resource part, or permission is refused.
    int32_t Ungroup(IQuirObject* composite, IQuirObject*** objects) override;
    // Edit permission; the listed page objects of this page move into a new
    // composite unit of the page's first resource part (which must be
    // writable; the page's save writes it again), its origin the corner of
    // their joint boundary; a new body-layer object places it there. Null on
    // any failure.
    IQuirObject* Group(IQuirObject** objects, int32_t count) override;
    int32_t AppendTemplate(IQuirObject* templatePage) override;
    int32_t InsertTemplate(int32_t index, IQuirObject* templatePage) override;
    int32_t RemoveTemplate(int32_t index) override;
    int32_t ClearTemplates() override;
    int32_t MoveTemplate(int32_t from, int32_t to) override;
    // Edit permission (51); equal codes change nothing (0); a new code 0 gives
    // 5. Every text unit of the page's objects with the font has the code
    // replaced in its runs (glyph clusters kept: the glyphs drawn stay). 7,
    // with nothing changed, when such a unit lies outside the page's first
    // resource part, which is the one the page's save writes.
    int32_t ReplaceCharacter(int32_t fontId, uint16_t oldCode, uint16_t newCode) override;
    // 5 when `font` is no font resource.
    int32_t ReplaceCharacterOfFont(IQuirObject* font, uint16_t oldCode, uint16_t newCode) override;
    // Edit permission (51); turns the four boxes and every layer's blocks,
    // objects and clips about the origin; 8 without content.
    int32_t Rotate(int32_t degrees) override;
    void InvalidateLayout() override;

    // Page import, for pages the document takes from another document.
    // PrepareImport: the page at load level 2 with a resource container and
    // a content (8 when either cannot be made).
    int32_t PrepareImport();
    // Edit permission (51); 8 without source page. The source page's
    // resource parts (with sourceDocumentResources given, its document's
    // public parts first) are copied into this document with their IDs moved
    // past its own (the page insertion's copy), and its layers are added to
    // this page's content, at the front when contentMode is 1 (each before
    // the ones taken so far, so they come in reverse order), else at the
    // end, under the scale when |scale - 1| > 0.0001 (the area too with
    // scaleArea, when the page had none loaded). The source page's actions
    // and timeline come too (IDs moved; Gotos into the source page land on
    // this page, others are dropped; regions under the scale). 7 with the document editor's missing
    // writer, nothing changed, for what the copy cannot follow.
    int32_t ImportPage(IQuirPage* sourcePage, double scale, bool scaleArea, int32_t contentMode,
                       IQuirObject* sourceDocumentResources);
    // The page's content replaced by the source page's: an import (with the
    // source document's public parts) after which the page's own layers,
    // resource part list, action entries and animations go; the page keeps
    // its area and ID. On failure the page is as it was.
    int32_t ReplaceContent(IQuirPage* sourcePage, double scale);
    // The source page's layers laid under the page's own (imported, then put
    // in front of them), with the resources they use; the page keeps its
    // content, area, ID, actions and animations.
    int32_t UnderlayContent(IQuirPage* sourcePage, double scale);
    // Page references of the page's actions and of the units of its
    // resource parts, for pages that move. RemapIDs drops every Goto into
    // pages [from, to) or without a page; RemapIDsScaled raises the page
    // numbers of Gotos at `start` or later by `count` and scales their views
    // (5 for a non-positive or non-finite scale, or a number pushed out of
    // range). 7, with nothing changed, when a unit to change lies in a part
    // the page's save does not write (any but its first, or one the writer
    // cannot store); 8 without a resource container.
    int32_t RemapIDs(int32_t from, int32_t to);
    // Page objects carried between pages of one document. TakeObject: the
    // object of `id` out of the page's content (null without edit permission
    // or when none has it). AdoptObject: the object at the end of the page's
    // first layer of `layerType` (made when missing), the resource parts of
    // `partPaths` the page does not list registered with it first, its unit
    // resolved against the page's resources; 3005 when the unit is not found
    // there, 51 without edit permission. On failure `object` stays with the
    // caller.
    std::unique_ptr<CQuirPageObject> TakeObject(int32_t id);
    int32_t AdoptObject(std::unique_ptr<CQuirPageObject>& object, int32_t layerType,
                        const std::vector<CWideString>& partPaths);
    int32_t RemapIDsScaled(int32_t start, int32_t count, double scale);

private:
    CQuirPage* Page() const;
    // Edit permission (51) and the page loaded to level 2; `part` the page's
    // part (null when it has none).
    int32_t OpenForEdit(CQuirPagePart*& part);
    // Edit permission (51), the page loaded, `edit` run on a copy of the
    // template IDs (its code returned), the result stored as the page's own list.
    template <typename Edit>
    int32_t EditTemplates(Edit edit);
    // The actions and timeline of an imported page part joined to the page's.
    int32_t TakeImportedBehaviour(CQuirPagePart& part, CQuirPagePart& copied);
    // The page's Goto holders that `touches` selects, each changed by `edit`.
    template <typename Touches, typename Edit>
    int32_t EditPageRefs(Touches touches, Edit edit);
    bool m_modified = false;
};

