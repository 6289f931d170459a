// Stand-ins while the action list and annotation families are not linked
// in: no action list or annotation can be made, so none is ever written.
#include "objects/Attachments.h"

#include "qob/QOBReturnCodes.h"

IQOBActionList* CreateActionList(QOBDocumentKey key)
{
    return nullptr;
}

void DestroyActionList(IQOBActionList* actions) {}

int32_t WriteActionList(IXmlWriter* writer, IQOBActionList* actions, int32_t subset, int32_t version)
{
    return QOB_E_NOT_IMPLEMENTED;
}

IQOBAnnotation* CreateAnnotation(int32_t ownerId, QOBDocumentKey key)
{
    return nullptr;
}

void DestroyAnnotation(IQOBAnnotation* annotation) {}

void FillAnnotation(IQOBAnnotation* annotation, const AnnotRecord* record) {}

int32_t WriteAnnotElement(IXmlWriter* writer, IQOBAnnotation* annotation, int32_t subset, int32_t version)
{
    return QOB_E_NOT_IMPLEMENTED;
}
