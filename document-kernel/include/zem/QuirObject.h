#pragma once
// IQuirObject: the root of every interface of the document model. CastTo(id)
// turns any interface of a node into any other interface of the same node
// (identifiers in zem/QuirIds.h): 0 gives the node itself, a view identifier
// an interface inside the node, a write identifier an interface inside the
// node's writer adapter (made on first request), anything else null.
// Destroying any interface destroys the whole node.
#include <cstdint>

class IQuirObject {
public:
    virtual void* CastTo(int32_t id) = 0;
    virtual ~IQuirObject() = default;
};
