// The time line, its animations and their operations.
#include <new>

#include "kernel/FamilyHooks.h"
#include "objects/AnimationObjects.h"
#include "objects/PathObject.h"
#include "shared/AnimationAttributes.h"

namespace {

// Returns a borrowed pointer while the list keeps ownership. It stays valid as the list grows,
// because only the unique_ptrs move, not the items. Null means that either the item or the room
// for it could not be allocated; in the second case the item is freed again.
template <class T, class... Args>
T* Append(std::vector<std::unique_ptr<T>>& list, Args... args)
{
    std::unique_ptr<T> item(new (std::nothrow) T(args...));
    if (item == nullptr)
        return nullptr;
    try {
        list.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return list.back().get();
}

}  // namespace

void CQOBAnimationOp::SetAttribute(int32_t code)
{
    m_attribute.Empty();
    // A code without a name for this kind leaves the attribute empty, and WriteAnimationOpElement
    // then refuses the operation.
    if (const char16_t* name = AnimationAttributeName(m_kind, code))
        m_attribute = name;
}

void CQOBMotionAnimationOp::SetPath(IQOBPath* path)
{
    m_path.Empty();
    auto* source = dynamic_cast<CQOBPath*>(path);
    // The path is turned into text here, so later changes to the path object do not reach the
    // operation. A failed conversion may leave part of the text behind, hence the second Empty.
    if (source != nullptr && FormatPathData(*source, m_path) != 0)
        m_path.Empty();
}

bool CQOBAnimation::AddOperation(Operation operation)
{
    try {
        m_operations.push_back(std::move(operation));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

IQOBAnimationOp* CQOBAnimation::AddOp(int32_t kind)
{
    Operation operation{std::unique_ptr<IQOBAnimationOp>(new (std::nothrow) CQOBAnimationOp(kind)), nullptr, kind};
    // Taken before the move, which empties the unique_ptr; the object itself stays where it is, so
    // the pointer can be handed out.
    IQOBAnimationOp* op = operation.op.get();
    if (op == nullptr || !AddOperation(std::move(operation)))
        return nullptr;
    return op;
}

IQOBMotionAnimationOp* CQOBAnimation::AddMotionAnimationOp()
{
    Operation operation{nullptr, std::unique_ptr<IQOBMotionAnimationOp>(new (std::nothrow) CQOBMotionAnimationOp),
                        kAnimationMotion};
    IQOBMotionAnimationOp* op = operation.motion.get();
    if (op == nullptr || !AddOperation(std::move(operation)))
        return nullptr;
    return op;
}

void CQOBAnimation::SetRefIDList(const int32_t* ids, int32_t count)
{
    // A null array or a count of zero or less leaves the list empty, so such a call clears earlier
    // ids.
    m_refIds.clear();
    if (ids == nullptr || count <= 0)
        return;
    try {
        m_refIds.assign(ids, ids + count);
    } catch (const std::bad_alloc&) {
        m_refIds.clear();
    }
}

IQOBAnimation* CQOBTimeLine::AddAnimation()
{
    return Append(m_animations);
}

int32_t CQOBTimeLine::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteTimeLineElement(writer, this, subset, version);
}

IQOBTimeLine* CreatePageTimeLine()
{
    return new (std::nothrow) CQOBTimeLine;
}

void DestroyTimeLine(IQOBTimeLine* timeLine)
{
    delete timeLine;
}
