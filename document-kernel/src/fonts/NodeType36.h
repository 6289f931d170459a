#pragma once
// CQuirNodeType36: a model node of kind 36 with six texts, a data buffer and
// an owned object. No element of the grammars makes it; it has no row of its
// own in the class catalogue.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "model/ModelNode.h"

class CQuirNodeType36 final : public CQuirModelNode {
public:
    static constexpr int32_t kKind = 36;
    const QuirClassEntry* ClassEntry() const override;

    // Keeps a copy of `size` bytes: 1 for null data or a size below 1, 8
    // without memory.
    int32_t SetData(const uint8_t* data, size_t size);
    // The kept bytes (the node keeps them): 1 when there are none.
    int32_t GetData(const uint8_t*& data, size_t& size) const;

    CWideString Texts[6];
    std::unique_ptr<CQuirModelNode> Object;

private:
    std::vector<uint8_t> m_data;
};
