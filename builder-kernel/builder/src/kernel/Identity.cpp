#include "kernel/Identity.h"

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
    return dynamic_cast<IQOBKernelObject*>(object);
}

int32_t ObjectIdOf(IQOBObject* object)
{
    IQOBKernelObject* kernel = KernelObjectOf(object);
    CQOBIdentityCore* core = kernel != nullptr ? kernel->GetIdentityCore() : nullptr;
    return core != nullptr ? core->GetID() : 0;
}
