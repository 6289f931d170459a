#pragma once
// CQOBObjectFactory: the document's object factory. It makes the resources
// and graphic objects by kind, gives each the next ID of the document's
// counter and the document key, and owns them in a registry by ID until
// they are removed or the factory is destroyed.
//
// RemoveObject destroys an object only while no resource container holds it
// (its reference count is 0); an object still held stays registered and is
// destroyed with the factory.
#include <cstdint>
#include <utility>
#include <vector>

#include "qob/QOBResource.h"
#include "qob/QOBTypes.h"

class CQOBObjectFactory final : public IQOBObjectFactory
{
public:
    CQOBObjectFactory(int32_t* counter, QOBDocumentKey key) : m_counter(counter), m_documentKey(key) {}
    ~CQOBObjectFactory() override;
    CQOBObjectFactory(const CQOBObjectFactory&) = delete;
    CQOBObjectFactory& operator=(const CQOBObjectFactory&) = delete;

    IQOBObject* CreateObject(int32_t kind) override;
    void RemoveObject(IQOBObject* object) override;
    // Takes the object out of the factory as RemoveObject would, without
    // deleting it: true when the caller now owns it (and must delete it),
    // false when RemoveObject would have kept it.
    bool TakeObject(IQOBObject* object);
    void Reserved() override {}

    void SetDocumentKey(QOBDocumentKey key) { m_documentKey = key; }
    size_t GetObjectCount() const { return m_live; }
    bool Holds(int32_t id) const;

private:
    using Entry = std::pair<int32_t, IQOBObject*>;

    // The entry of `id`, or the end.
    std::vector<Entry>::iterator Find(int32_t id);
    std::vector<Entry>::const_iterator Find(int32_t id) const;

    int32_t* m_counter;
    QOBDocumentKey m_documentKey;
    // The registry by ascending ID (new IDs go to the end); a removed object
    // leaves a null entry until the nulls outnumber the objects.
    std::vector<Entry> m_registry;
    size_t m_live = 0;
};
