#pragma once
// The objects of stored pages whose deletion the page writers take beside
// the page loop. Once a page is stored, its objects that nothing else holds
// leave the factory (CQOBObjectFactory::TakeObject) at once, in the order a
// deletion in place takes them; those whose destruction touches only their
// own memory (DeletesAlone) then wait here, and the writers of the next run
// delete them once they find no page of it left to take. What a run's
// writers leave (the run stopped first, or no writer ran) goes back to the
// document, which gives it to the next run or deletes it itself.
#include <atomic>
#include <cstddef>
#include <vector>

class IQOBObject;

// True for an object whose destructor frees only memory of its own: a text
// or path without actions, annotation or custom objects, a placement, a draw
// parameter. Any other kind is deleted on the caller's thread.
bool DeletesAlone(IQOBObject* object);

class CReleasedObjects
{
public:
    // Objects one writer deletes at a time between two looks at Stop.
    static constexpr size_t kBatch = 64;

    CReleasedObjects() = default;
    // Deletes what no writer deleted.
    ~CReleasedObjects();
    CReleasedObjects(const CReleasedObjects&) = delete;
    CReleasedObjects& operator=(const CReleasedObjects&) = delete;

    // The following four only while no writer deletes here.
    // Adds an object taken out of its factory; false without memory (it is
    // then deleted here at once).
    bool Add(IQOBObject* object);
    // Objects not deleted yet.
    size_t Count() const;
    // Moves the objects `other` has not deleted here; `other` is then empty.
    // Without memory for them they are deleted here.
    void TakeFrom(CReleasedObjects& other);
    // Deletes every object not deleted yet, here.
    void DeleteAll();

    // On every writer at once: deletes batches until none is left or Stop.
    void DeleteBatches();
    // On every writer at once: deletes one batch; false when none was left
    // to take or after Stop.
    bool DeleteBatch();
    // No batch is taken any more.
    void Stop() { m_stopped.store(true, std::memory_order_relaxed); }

private:
    // Forgets the objects writers deleted; batches may be taken again.
    void Compact();

    std::vector<IQOBObject*> m_objects;
    std::atomic<size_t> m_next{0};  // the first object no writer took
    std::atomic<bool> m_stopped{false};
};
