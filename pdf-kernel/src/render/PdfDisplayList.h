#pragma once
// The page display list: named groups of graphic objects (page content,
// annotation appearances), flattened into one ordered object list for
// drawing, walked for images and hit-tested. Groups are not locked (the page
// lock covers their building); the object list has a reader-writer lock:
// GetObjectCount and GetObjectAt read, Flatten and ClearObjects write.
#include <cstdint>
#include <string>
#include <vector>

#include "content/GraphicsState.h"
#include "hul/PdfPlatform.h"

class CPdfObjectGroup;
struct PdfGroupEntry;


enum PdfGraphicKind : int32_t { PDF_GRAPHIC_OTHER = 0, PDF_GRAPHIC_IMAGE = 2, PDF_GRAPHIC_FORM = 3 };

// What the display list asks of a graphic object of the page content.
// Objects are reference counted: a group holds one reference per entry.
class CPdfGraphicObject {
public:
    virtual ~CPdfGraphicObject() = default;
    virtual int32_t GetKind() = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual bool HitTest(const double point[2], const double ctm[6]) = 0;
    // The object's box (left, top, right, bottom) for the state.
    virtual bool GetBox(const CSLState* state, double box[4]) = 0;
    // The box mapped by the matrix (forms and images each in their own way).
    virtual void TransformBox(const double box[4], const double matrix[6], double out[4]) = 0;
    // A form's content group, or the sub-group (a clip's) of another object.
    virtual CPdfObjectGroup* GetGroup() = 0;
    // A form's content entries for the state it was placed with (the content
    // run first when it has not run for that state), or null. Forms without
    // a group are expanded through these.
    virtual const std::vector<PdfGroupEntry>* GetContentEntries(const CSLState*) { return nullptr; }
    // Forms: exempt from the visibility test; prepares the content to draw.
    virtual bool IsExempt() { return false; }
    virtual void PrepareContent() {}
    // Images: loads the data (argument 2 when flattening); false when it fails.
    virtual bool Load(int32_t) { return true; }
    virtual bool IsSelectable() { return true; }
    virtual void ApplySourceSize() {}
    virtual bool HasMask() { return false; }
    virtual void* DataObject() { return nullptr; }
    virtual const char* Name() { return nullptr; }
    virtual void* MaskData() { return nullptr; }
    virtual const char* MaskName() { return nullptr; }
};

// One entry: object, state and how it was added (1 with a state, 2 used).
struct PdfGroupEntry {
    CPdfGraphicObject* object = nullptr;
    CSLState* state = nullptr;
    int32_t code = 0;
};

// An image as the image walk reports it.
struct PdfImageRecord {
    int32_t hasMask = 0;
    double box[4] = {};        // the object's box through its CTM
    void* data = nullptr;
    const char* name = nullptr;
    double transform[6] = {};  // the CTM as four transform values and a translation
    double stateRect[4] = {};
    void* maskData = nullptr;
    const char* maskName = nullptr;
};

enum PdfGroupKind : int32_t { PDF_GROUP_PAGE = 1, PDF_GROUP_ANNOT = 2 };

class CPdfObjectGroup {
public:
    CPdfObjectGroup() = default;
    ~CPdfObjectGroup();
    CPdfObjectGroup(const CPdfObjectGroup&) = delete;
    CPdfObjectGroup& operator=(const CPdfObjectGroup&) = delete;

    // A copy of a non-empty name replaces the old one.
    void SetName(const char* name);
    const char* GetName() const { return name_.empty() ? nullptr : name_.c_str(); }
    int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
    // An empty entry when out of range.
    PdfGroupEntry GetAt(int32_t index) const;
    // Appends the entry as used (code 2) with a reference; false without an object.
    bool AddObject(const PdfGroupEntry* entry);
    void AddObjectWithState(CPdfGraphicObject* object, CSLState* state);
    void AddObjects(const std::vector<std::pair<CPdfGraphicObject*, CSLState*>>& objects);
    // Releases every object once and empties the group.
    void Clear();
    static CPdfObjectGroup* AddNamedGroup(std::vector<CPdfObjectGroup*>& groups, int32_t kind, const char* name,
                                          void* ownerTag);

    int32_t kind = PDF_GROUP_PAGE;
    uint8_t visible = 1;
    void* ownerTag = nullptr;
    int32_t cursor = 0;

private:
    std::string name_;
    std::vector<PdfGroupEntry> entries_;
};

class CPdfDisplayList {
public:
    explicit CPdfDisplayList(void* page = nullptr) : page_(page) {}
    ~CPdfDisplayList() { ClearAll(); }
    CPdfDisplayList(const CPdfDisplayList&) = delete;
    CPdfDisplayList& operator=(const CPdfDisplayList&) = delete;

    void* Page() const { return page_; }
    std::vector<CPdfObjectGroup*>& Groups() { return groups_; }
    CPdfObjectGroup* FindGroup(int32_t kind, void* ownerTag) const;
    CPdfObjectGroup* FindGroupByName(int32_t kind, const char* name) const;
    // The visible area: the view rectangle and the matrix that maps page space onto it.
    void SetVisibleArea(const double rect[4], const double matrix[6]);
    void Flatten(bool all);
    int32_t GetObjectCount();
    PdfGroupEntry GetObjectAt(int32_t index);
    void ClearObjects();
    void ClearAll();
    bool FirstImage();
    bool NextImage();
    bool GetImage(PdfImageRecord* record);
    // Counts the images (inside forms too) and fills the records when given.
    void CollectImages(PdfImageRecord* records, int32_t* count);
    CPdfGraphicObject* HitTest(int32_t kind, const double point[2]);

    bool built = false;    // set by the processing document
    bool pending = false;  // while set and `built` clear, the list answers no objects

private:
    bool KeepsEntry(const PdfGroupEntry& entry);
    void AppendEntry(const PdfGroupEntry& entry);
    void AppendExpanded(const PdfGroupEntry& entry, int32_t depth);
    bool SeekImage(size_t group, int32_t from);

    void* page_;
    std::vector<CPdfObjectGroup*> groups_;
    std::vector<PdfGroupEntry> objects_;
    CPdfSemRWLock lock_;
    double view_[4] = {0, 0, 0, 0};
    double viewMatrix_[6] = {1, 0, 0, 1, 0, 0};
    size_t groupCursor_ = 0;
};

// Fills the record for an image entry.
void FillImageRecord(const PdfGroupEntry& entry, PdfImageRecord& record);
