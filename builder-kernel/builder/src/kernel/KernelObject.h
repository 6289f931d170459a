#pragma once
// IQOBKernelObject: what the kernel's containers, factory and writers need
// of every object the document's object factory makes. Each family class
// derives from its public interface (an IQOBObject) and from this one; the
// kernel reaches it from an IQOBObject through KernelObjectOf.
//
//   class CQOBPath : public IQOBPath, public IQOBKernelObject { ... };
//
// GetIdentityCore gives the object's identity core (never null once made).
// GetElementNames sets the group element name (e.g. "Paths") and the
// element name (e.g. "Path"); an empty element name refuses the object.
// WriteElement is called inside the object's open element and writes its
// attributes and children for the subset and version, returning 0 or the
// first code.
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

class CQOBIdentityCore;
class CWideString;
class IQOBObject;
class IXmlWriter;

class IQOBKernelObject
{
public:
    virtual CQOBIdentityCore* GetIdentityCore() = 0;
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) = 0;
    // False for an object that is left out of its group when written (a
    // text that never got a code).
    virtual bool HasContent() { return true; }

    // IDs of the resources this one refers to and that must be written
    // before it (patterns, composite graphic units, tables).
    virtual void GetDependencies(std::vector<int32_t>& ids) {}
    // Lets go of the factory-made objects this one holds references on (the
    // page objects of its own content); the factory calls it on every
    // object before it destroys any of them.
    virtual void ReleaseHeldObjects() {}

    // Paths and texts: memory that SwapOut would free, and the swap itself
    // into the file's swap store. True on success.
    virtual int64_t GetSwappableSize() { return 0; }
    virtual bool SwapOut() { return true; }
    virtual bool SwapIn() { return true; }

    // Images stored in an image file cluster: the bit depth that picks the
    // cluster's colour space; -1 for images written on their own.
    virtual int32_t GetClusterBitDepth() { return -1; }
    // Attaches the image to the cluster of this write and gives it the
    // colour space's ID (0 for images of other depths).
    virtual void AttachToImageCluster(IQOBObject* cluster, int32_t colorSpaceId) {}

    // Embedded font clusters that are written with their fonts rather than
    // on their own; they lead the fonts group.
    virtual bool LeadsFontGroup() { return false; }

    // True when WriteElement reads only the object and writes only to the
    // writer (no package item, swap store, factory or other shared state),
    // so several pages holding it may be written on several threads at once.
    virtual bool WritesAlone() { return false; }

protected:
    ~IQOBKernelObject() = default;
};

// The kernel side of an object; null for null or a foreign object.
IQOBKernelObject* KernelObjectOf(IQOBObject* object);

// The object as its final class T, or null: what dynamic_cast answers,
// found by comparing the dynamic type rather than walking the hierarchy.
template <class T, class Base>
T* FinalCast(Base* object)
{
    static_assert(std::is_final_v<T> && std::is_base_of_v<Base, T>);
    return object != nullptr && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}
// The object's ID, 0 when it has none.
int32_t ObjectIdOf(IQOBObject* object);
