#pragma once
// IQOBResource: a resource container. Each document has one for its public
// resources ("PublicRes.xml") and each page any number ("PageRes_<n>.xml").
// A container sorts the objects added to it into groups by kind and writes
// every group once; it never owns its objects (the document's object
// factory does). Adding an object counts a reference on the object, so a
// resource shared by several containers lives until the last of them lets
// it go.
//
// IQOBObjectFactory: the document's object factory (IQOBDoc::GetObjectFactory).
// It makes every resource and graphic object by kind, gives each the next ID
// of the document and owns it until RemoveObject or the document's end.
//
// One thread at a time per document.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBObject.h"

class IQOBResource
{
public:
    // 0 for null or a kind without group; else 1. A repeated addition keeps
    // one entry.
    virtual uint8_t AddObject(IQOBObject* object) = 0;
    // Removes the object and its count; 1 when it was held.
    virtual uint8_t RemoveObject(IQOBObject* object) = 0;
    // 1 when no object is held.
    virtual int32_t IsEmpty() = 0;
    // Bytes held by the paths and texts still in memory (an estimate).
    virtual int64_t GetSwappableSize() = 0;
    // Moves path and text data into the file's swap store; 0 on the first failure.
    virtual uint8_t SwapOut() = 0;
    // Loads swapped path and text data back; 0 on the first failure.
    virtual uint8_t SwapIn() = 0;
    virtual ~IQOBResource() = default;
    // Writes the groups into an open "Res" element; used by the kernel's savers.
    virtual int32_t Write(IXmlWriter* writer, int32_t subset, int32_t version) = 0;
};

class IQOBObjectFactory
{
public:
    // A new object of the kind (see QOBObjectKind), null for kinds without
    // class or when memory runs out. Every call takes an ID.
    virtual IQOBObject* CreateObject(int32_t kind) = 0;
    // Destroys an object this factory made; others are ignored.
    virtual void RemoveObject(IQOBObject* object) = 0;
    virtual void Reserved() = 0;
    virtual ~IQOBObjectFactory() = default;
};
