#pragma once
// IQuirPage: a page of a document, loaded in levels (part, resources,
// layout); its editing interface IQuirPageEditor (CastTo 127), its hit
// testing and text selection IQuirPageHitTest (154) and its structure index
// IQuirPageStructureIndex (155). Operations refused by the document's
// security answer 51. Faces without a type of their own here (page objects,
// layers, resources, enumerators) are IQuirObject faces.
#include <cstdint>

#include "zem/QuirObject.h"
#include "zem/QuirTypes.h"

class IZemImageEnumerator;
class IZemObjectEnumerator;
class IZemPathEnumerator;
class IZemTextUnitEnumerator;

// One hit rectangle of FindText: the occurrence's number (from 0), then its
// box on the page (left, top, right, bottom) rounded outward to whole units.
struct QuirSearchHit {
    int32_t fields[5];
};

// What FindText looks for; contextLength below 0 collects no context.
struct QuirSearchQuery {
    const char16_t* text;
    uint8_t matchCase;
    uint8_t foldTraditional;
    uint8_t wholeWord;
    uint8_t anyWord;
    int32_t contextLength;
};

// Filled by GetObjectInfoAtPoint; zero where nothing applies.
struct QuirObjectInfo {
    int32_t graphicKind;
    int32_t objectId;
    QuirRect boundary;
    uint8_t isAnnotation;
    uint8_t hasAction;
    int32_t actionKind;  // 1-6
    int32_t actionValue;
};

// A position in a page's text: the text unit's page object, its run, the
// character in the run.
struct QuirTextPosition {
    int32_t objectId;
    int32_t runIndex;
    int32_t charIndex;
};

// Filled by GetLinkAtPoint: an annotation (isAction 0, kind 3) or an action.
struct QuirLinkInfo {
    QuirRect boundary;
    int32_t isAction;
    int32_t actionKind;
    int32_t actionValue;
};

// Filled by GetImageAtPoint; the pixels belong to the hit-testing object
// until the next call.
struct QuirImageAtPoint {
    double width;
    double height;
    QuirRect boundary;
    double transform[6];
    uint8_t hasMask;
    int32_t pixelWidth;
    int32_t pixelHeight;
    int32_t stride;
    uint8_t* pixels;
};

// An element of the page's extraction lists (text runs, lines, paths,
// images); its record follows the enumerator of its kind.
struct QuirExtractRecord {
    QuirExtractRecord* next;
    void* record;
};

class IQuirPage : public IQuirObject {
public:
    // 0 the node, 52 this interface, 127 editing, 154 hit testing, 155 structure index.
    void* CastTo(int32_t id) override = 0;
    virtual int32_t GetPageNumber() = 0;
    virtual int32_t GetPageID() = 0;
    // Box types 0-3 without loading the page; 5 for others.
    virtual int32_t GetBox(int32_t type, QuirRect* box) = 0;
    virtual double GetDefaultUnit() = 0;
    virtual IQuirObject* GetContent() = 0;
    virtual IQuirObject* GetResources() = 0;
    virtual IQuirObject* GetResourcesAlt() = 0;
    virtual IQuirObject* GetActions() = 0;
    virtual IQuirObject* GetTimeLine() = 0;
    virtual int32_t RenderTo(void* request) = 0;
    virtual int32_t RenderToAlt(void* request) = 0;
    // mode 1 content order, 2 reading order inside the physical box. The text
    // belongs to the page until Unload.
    virtual int32_t GetText(const char16_t** text, int32_t* length, bool withLineBreaks, int32_t mode) = 0;
    virtual int32_t GetTextRunRecords(QuirExtractRecord** list) = 0;
    virtual int32_t GetTextLineRecords(QuirExtractRecord** list) = 0;
    virtual int32_t GetPathRecords(QuirExtractRecord** list) = 0;
    virtual int32_t GetImageRecords(QuirExtractRecord** list) = 0;
    // The enumerators need the extract permission (null without it).
    virtual IZemTextUnitEnumerator* NewTextEnumerator() = 0;
    virtual void ReleaseTextEnumerator(IZemTextUnitEnumerator* enumerator) = 0;
    virtual IZemPathEnumerator* NewPathEnumerator() = 0;
    virtual void ReleasePathEnumerator(IZemPathEnumerator* enumerator) = 0;
    virtual IZemImageEnumerator* NewImageEnumerator() = 0;
    virtual void ReleaseImageEnumerator(IZemImageEnumerator* enumerator) = 0;
    // kind 12 text, 13 path, 15 image, 0 every page object.
    virtual IZemObjectEnumerator* NewObjectEnumerator(int32_t kind) = 0;
    virtual IZemObjectEnumerator* NewFlatObjectEnumerator(int32_t kind) = 0;
    virtual IZemObjectEnumerator* NewDeepObjectEnumerator(int32_t kind) = 0;
    virtual void ReleaseObjectEnumerator(IZemObjectEnumerator* enumerator) = 0;
    virtual void Unload() = 0;
    virtual int32_t ListResources(IQuirObject*** list, int32_t* count) = 0;
    virtual void FreeResourceList(IQuirObject** list, int32_t count) = 0;
    // 0 found, 2 not found, 1 bad query, 4 failure; the hits belong to the
    // page until the next search or Unload.
    virtual int32_t FindText(const QuirSearchQuery* query, QuirSearchHit** hits, int32_t* count) = 0;
    virtual int32_t RunScript(const IQuirObject* scriptReference, const char16_t* argument) = 0;
    virtual IQuirObject* GetObjectByID(int32_t id) = 0;
    virtual IQuirObject* GetObjectByAnchorName(const char16_t* name) = 0;
    virtual bool GetObjectInfoAtPoint(const QuirRect* rect, QuirObjectInfo* info) = 0;
    virtual int32_t RenderToDevice(void* a, void* b) = 0;
    // The topmost hit below `after` (all objects when null).
    virtual IQuirObject* HitTestObject(const QuirRect* rect, IQuirObject* after, bool onlyAnnotations) = 0;
    // mode 0 inside, 1 intersecting, other every object; freed by FreeArray.
    virtual int32_t GetObjectsInRect(const QuirRect* rect, int32_t mode, IQuirObject*** objects,
                                     int32_t* count) = 0;
    virtual void FreeArray(IQuirObject** objects) = 0;
    // The page block that holds the page object directly; null when none.
    virtual IQuirObject* GetParentBlock(IQuirObject* pageObject) = 0;
    virtual int32_t SetObjectMarks(IQuirObject* pageObject, uint8_t flagA, uint8_t flagB) = 0;
    virtual int32_t MarkObject(IQuirObject* pageObject) = 0;
    virtual void ClearObjectMarks() = 0;
    // The first layer holding the page object and its index (outputs left
    // as they are when none does): 0; 1 without content.
    virtual int32_t FindObjectLayer(IQuirObject* pageObject, IQuirObject** layer, int32_t* index) = 0;
    virtual int32_t GetTemplateCount() = 0;
    virtual IQuirObject* GetTemplate(int32_t index) = 0;
};

// Layer types: 0 annotations, 1 form controls, 4 body. Every change needs
// the edit permission.
class IQuirPageEditor : public IQuirObject {
public:
    // 127 this interface, 52 the page, else the page's CastTo.
    void* CastTo(int32_t id) override = 0;
    virtual int32_t SetBox(int32_t type, const QuirRect* box) = 0;
    virtual IQuirObject* GetOrCreateActions() = 0;
    virtual void RemoveActions() = 0;
    virtual IQuirObject* GetOrCreateTimeLine() = 0;
    virtual void RemoveTimeLine() = 0;
    virtual int32_t AddPageObject(IQuirObject** pageObject) = 0;
    virtual int32_t AddPageObjectToLayer(int32_t layerType, IQuirObject** pageObject) = 0;
    virtual int32_t AddPageObjectNear(IQuirObject** pageObject, IQuirObject* neighbour) = 0;
    virtual int32_t AddPageObjectToLayerNear(int32_t layerType, IQuirObject** pageObject, IQuirObject* neighbour) = 0;
    virtual int32_t InsertPageObjectAt(int32_t layerIndex, int32_t layerType, IQuirObject** pageObject,
                                       IQuirObject* neighbour) = 0;
    virtual int32_t RemovePageObject(int32_t id, bool releaseUnit) = 0;
    virtual int32_t Ungroup(IQuirObject* composite, IQuirObject*** objects) = 0;
    virtual IQuirObject* Group(IQuirObject** objects, int32_t count) = 0;
    virtual int32_t AppendTemplate(IQuirObject* templatePage) = 0;
    virtual int32_t InsertTemplate(int32_t index, IQuirObject* templatePage) = 0;
    virtual int32_t RemoveTemplate(int32_t index) = 0;
    virtual int32_t ClearTemplates() = 0;
    virtual int32_t MoveTemplate(int32_t from, int32_t to) = 0;
    virtual int32_t ReplaceCharacter(int32_t fontId, uint16_t oldCode, uint16_t newCode) = 0;
    virtual int32_t ReplaceCharacterOfFont(IQuirObject* font, uint16_t oldCode, uint16_t newCode) = 0;
    virtual int32_t Rotate(int32_t degrees) = 0;
    virtual void InvalidateLayout() = 0;
};

// Page coordinates in document units.
class IQuirPageHitTest : public IQuirObject {
public:
    // 154 this interface, 52 the page, else the page's CastTo.
    void* CastTo(int32_t id) override = 0;
    // 1 direct hit on text, else 2.
    virtual int32_t IsPointOnText(const QuirPoint* point) = 0;
    virtual int32_t GetTextRotationAt(const QuirPoint* point) = 0;
    virtual bool IsTextInRect(const QuirRect* rect) = 0;
    // mode 1 flow, 2 rectangle, other: flow from a direct text hit.
    virtual int32_t SelectText(const QuirPoint* a, const QuirPoint* b, int32_t mode, QuirRect** rects,
                               int32_t* rectCount, char16_t** text, int32_t* textLength) = 0;
    virtual int32_t GetTextPositions(const QuirPoint* a, const QuirPoint* b, QuirTextPosition* positionA,
                                     QuirTextPosition* positionB, bool textOnly) = 0;
    virtual bool IsImageAtPoint(const QuirRect* rect) = 0;
    virtual int32_t GetImageAtPoint(const QuirRect* rect, QuirImageAtPoint* image) = 0;
    virtual bool GetLinkAtPoint(const QuirRect* rect, QuirLinkInfo* link) = 0;
    virtual int32_t GetActionValue(const QuirRect* rect, int32_t kind, int32_t argument) = 0;
};

// Which page objects each structure block of the page references.
class IQuirPageStructureIndex : public IQuirObject {
public:
    // 155 this interface, 52 the page, else the page's CastTo.
    void* CastTo(int32_t id) override = 0;
    // Freed by FreeArray; an empty result gives null and 0.
    virtual int32_t GetMembers(IQuirObject* block, IQuirObject*** objects, int32_t* count) = 0;
    virtual void FreeArray(IQuirObject** objects) = 0;
    virtual int32_t SetMembers(IQuirObject* block, IQuirObject** objects, int32_t count) = 0;
    virtual int32_t AddMembers(IQuirObject* block, IQuirObject** objects, int32_t count) = 0;
    virtual int32_t RemoveMembers(IQuirObject* block, IQuirObject** objects, int32_t count) = 0;
    virtual int32_t ClearMembers(IQuirObject* block) = 0;
    virtual int32_t Refresh() = 0;
};
