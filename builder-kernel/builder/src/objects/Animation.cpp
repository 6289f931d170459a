// The time line, its animations and their operations.
#include <new>

#include "kernel/FamilyHooks.h"
#include "objects/AnimationObjects.h"
#include "objects/PathObject.h"

namespace {

// Attribute names by code, from 1.
const char16_t* const kAttributeNames[] = {
    u"_Offset", u"Alpha", u"Size", u"HScale", u"Width", u"Width", u"MapUnit", u"StartPoint", u"EndPoint",
    u"MapUnit", u"Eccentricity", u"Angle", u"Ellipse[0].Center", u"Ellipse[1].Center", u"Ellipse[0].Radius",
    u"Ellipse[1].Radius", u"Point[0].Pos", u"Point[1].Pos", u"Point[2].Pos", u"Width", u"Height",
    u"ViewportOrg", u"XStep", u"YStep", u"UnitWidth", u"UnitHeight", u"Width", u"Height", u"FillColor",
    u"StrokeColor", u"FillColor", u"StrokeColor", u"StartColor", u"EndColor", u"Ellipse[0].Color",
    u"Ellipse[1].Color", u"Point[0].Color", u"Point[1].Color", u"Point[2].Color", u"Invisible", u"Stroke",
    u"Fill", u"ReadDirection", u"CharDirection", u"Stroke", u"Fill", u"Rule", u"MapType", u"Extend", u"MapType",
    u"Ellipse[0].Extend", u"Ellipse[1].Extend", u"ReflectMethod",
};
static_assert(sizeof(kAttributeNames) / sizeof(kAttributeNames[0]) == 53);

// The codes an operation kind takes.
bool TakesCode(int32_t kind, int32_t code)
{
    switch (kind) {
    case kAnimationSimple: return code >= 1 && code <= 28;
    case kAnimationColor: return code >= 29 && code <= 39;
    case kAnimationSet: return code >= 1 && code <= 53;
    default: return false;
    }
}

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
    if (TakesCode(m_kind, code))
        m_attribute = kAttributeNames[code - 1];
}

void CQOBMotionAnimationOp::SetPath(IQOBPath* path)
{
    m_path.Empty();
    auto* source = dynamic_cast<CQOBPath*>(path);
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
