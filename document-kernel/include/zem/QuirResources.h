#pragma once
// The resources of a document: IQuirResourceLookup over a resource part or a
// container of parts (CastTo 62; a container's part list is CastTo 63), and
// IQuirResource, the face of one resource (CastTo 21) with its kind (1-22 as
// in zem/QuirIds.h) and object ID. Everything handed out stays the kernel's.
#include <cstdint>

#include "zem/QuirObject.h"

class IQuirResource : public IQuirObject {
public:
    virtual int32_t GetResourceKind() = 0;
    virtual int32_t GetID() = 0;
    virtual int32_t GetTag() = 0;
    virtual void SetTag(int32_t tag) = 0;
};

// Where a package item lies: its offset in the package file and its size.
struct QuirItemLocation {
    int64_t offset;
    int64_t size;
};

class IQuirResourceLookup : public IQuirObject {
public:
    // Members over all groups (a container: over all its parts), and the
    // member at a position counting group after group; null past the end.
    virtual int32_t GetCount() = 0;
    virtual IQuirResource* GetAt(int32_t index) = 0;
    // This object only; kind 0 is every kind.
    virtual IQuirResource* FindResource(int32_t id, int32_t kind) = 0;
    // Up the chain of containers.
    virtual bool HasResource(int32_t id) = 0;
    virtual bool HasObject(IQuirObject* object) = 0;
    virtual bool HasFont(IQuirObject* object) = 0;
    // The package locations of the resources' files and parts (new[], freed
    // by FreeRecords); 1 without paths, 8 on memory.
    virtual int32_t GetItemRecords(QuirItemLocation** records, int32_t* count) = 0;
    virtual void FreeRecords(QuirItemLocation* records) = 0;
};

class IQuirResourcePartList : public IQuirObject {
public:
    virtual int32_t GetPartCount() = 0;
    virtual IQuirResourceLookup* GetPart(int32_t index) = 0;
};

// The resource factory of a resource part or container (CastTo 137): each new
// object takes the document's next object ID and enters the part (for a
// container its last part, made when it has none) to be stored with it at
// the next save. The result is the new object's interface, null for other
// kinds, without an ID or without memory.
class IQuirResourceFactory : public IQuirObject {
public:
    // 7 colour space, 8 draw parameter, 10 font, 11 script.
    virtual IQuirObject* CreateResource(int32_t kind) = 0;
    // 12 text, 13 path, 15 image, 16 audio, 17 video, 18 composite unit.
    virtual IQuirObject* CreateGraphicUnit(int32_t kind) = 0;
    // 1 Button, 2 ImageField, 3 CheckBox, 4 RadioGroup, 6 TextField,
    // 8 DropdownList, 9 ListBox.
    virtual IQuirObject* CreateFormField(int32_t type) = 0;
};

// Editing of a container's part list (CastTo 138).
class IQuirResourcePartListEdit : public IQuirObject {
public:
    // A new empty part ("Res_N.xml" in the container's folder) at `index`
    // (clamped), listed by the owning page or document: 0; 1 without a folder
    // or part namer; 8 without memory.
    virtual int32_t AddResourcePart(int32_t index, IQuirResourceLookup** part) = 0;
    // 5 when there is no part at the index.
    virtual int32_t RemoveResourcePart(int32_t index) = 0;
};
