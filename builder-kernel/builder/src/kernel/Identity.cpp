#include "kernel/Identity.h"

#include <array>
#include <cstddef>
#include <typeinfo>

#include "base/XmlWriter.h"
#include "kernel/KernelObject.h"
#include "qob/QOBObject.h"
#include "qob/QOBReturnCodes.h"

int32_t CQOBIdentity::WriteIdAttribute(IXmlWriter* writer) const
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (GetID() <= 0)
        return QOB_E_FAIL;
    if (writer->BeginAttribute(u"ID") != 0 || writer->WriteLong(GetID()) != 0)
        return QOB_E_FAIL;
    return writer->EndAttribute() != 0 ? QOB_E_FAIL : QOB_OK;
}

IQOBKernelObject* KernelObjectOf(IQOBObject* object)
{
    if (object == nullptr)
        return nullptr;
    // The cross cast walks the class hierarchy each time; its result lies at a
    // fixed distance from the object for each class (and place of the object in
    // it), so the distances met are kept per thread.
    struct Distance {
        const std::type_info* type = nullptr;
        std::ptrdiff_t place = 0;  // of the object within the whole
        std::ptrdiff_t offset = 0; // of the kernel side from the object
        bool found = false;
    };
    constexpr size_t kKept = 32;
    thread_local std::array<Distance, kKept> kept;
    thread_local size_t next = 0;
    const std::type_info* type = &typeid(*object);
    const auto* at = reinterpret_cast<const char*>(object);
    const std::ptrdiff_t place = at - static_cast<const char*>(dynamic_cast<const void*>(object));
    // Matched by the type's address: a class's type_info seldom has a second
    // copy, and one only costs a second entry (comparing names on every miss
    // cost more than the cast).
    for (const Distance& d : kept) {
        if (d.type == nullptr)
            break;
        if (d.type == type && d.place == place)
            return d.found ? reinterpret_cast<IQOBKernelObject*>(reinterpret_cast<char*>(object) + d.offset) : nullptr;
    }
    IQOBKernelObject* kernel = dynamic_cast<IQOBKernelObject*>(object);
    Distance& d = kept[next];
    next = (next + 1) % kKept;
    d.type = type;
    d.place = place;
    d.found = kernel != nullptr;
    d.offset = kernel != nullptr ? reinterpret_cast<const char*>(kernel) - at : 0;
    return kernel;
}

int32_t ObjectIdOf(IQOBObject* object)
{
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    return core != nullptr ? core->GetID() : 0;
}
