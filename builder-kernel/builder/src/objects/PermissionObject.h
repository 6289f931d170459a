#pragma once
// CQOBPermission: the permissions of a secured document, eleven slots by
// permission index, each absent (not granted) or a list of constraints
// (granted; empty: without constraint). Frozen by the security object
// when it derives the document's keys.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qob/objects/Permission.h"

struct PermissionConstraint {
    std::vector<int32_t> types;       // bits, or the single QOB_CONTENT_ALL
    std::vector<int32_t> segmentIds;  // 0 for a null segment
};

class CQOBPermission final : public QOBPermission
{
public:
    static constexpr int32_t kSlots = 11;

    void AddPermission(int32_t bit) override;
    void AddConstraint(int32_t bit, const int32_t* types, uint32_t typeCount, IQOBSegment* const* segments,
                       uint32_t segmentCount) override;
    void AddConstraint(int32_t bit, int32_t type, IQOBSegment* segment) override;
    int32_t Write(IXmlWriter* writer, int32_t subset, int32_t version) override;

    void Freeze() { m_frozen = true; }
    bool IsFrozen() const { return m_frozen; }

private:
    bool m_frozen = false;
    std::array<std::optional<std::vector<PermissionConstraint>>, kSlots> m_slots;
};

// The slot of a permission bit (0-10), -1 for a value that is no permission.
int32_t PermissionIndex(int32_t bit);
// The element of a slot in a version, null when the version has none.
const char16_t* PermissionName(int32_t index, int32_t version);
// The name of a content type in a version, null when it has none.
const char16_t* ConstraintTypeName(int32_t type, int32_t version);
