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
