/*
 * Manages what can be attached to a graphic unit and writes it in two separate passes. Actions,
 * annotation and custom objects are made on request and belong to the unit, so callers must not
 * free the pointers they get. WriteGraphicUnitAttributes has to run before
 * WriteGraphicUnitChildren, because an element's attributes cannot follow its children.
 */
#include "objects/GraphicPart.h"

#include <new>

#include "base/XmlWriter.h"
#include "kernel/DocInfoWriter.h"
#include "objects/Attachments.h"
#include "objects/ObjectXml.h"
#include "qob/QOBDocInfo.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kCustomObjectVersion = 4020;

}  // namespace

CQOBGraphicUnit::~CQOBGraphicUnit()
{
    DestroyActionList(m_actions);
    DestroyAnnotation(m_annotation);
    for (IQOBCustomObject* object : m_customObjects)
        delete object;
}

void CQOBGraphicUnit::SetName(const char16_t* name)
{
    if (name == nullptr)
        m_name.Empty();
    else
        m_name = name;
}

// The list takes the document key as it is at the first call, so the key should be set by then.
// Asking for the list also creates it, and the unit then has an "Actions" element to write even if
// nothing is added.
IQOBActionList* CQOBGraphicUnit::GetActions()
{
    if (m_actions == nullptr)
        m_actions = CreateActionList(m_identity.GetDocumentKey());
    return m_actions;
}

// A null record still creates the annotation; it is just not filled.
void CQOBGraphicUnit::SetAnnot(const AnnotRecord* record)
{
    IQOBAnnotation* annotation = GetAnnot(true);
    if (annotation != nullptr && record != nullptr)
        FillAnnotation(annotation, record);
}

// The unit's ID and key are handed over at creation only; changing them later does not pass
// through here again.
IQOBAnnotation* CQOBGraphicUnit::GetAnnot(bool create)
{
    if (m_annotation == nullptr && create)
        m_annotation = CreateAnnotation(m_identity.GetID(), m_identity.GetDocumentKey());
    return m_annotation;
}

IQOBCustomObject* CQOBGraphicUnit::AddCustomObject()
{
    IQOBCustomObject* object = CreateCustomObject();
    if (object == nullptr)
        return nullptr;
    // If the list cannot grow, the object has no owner yet, so it is deleted here and the caller
    // sees null, as when creation fails.
    try {
        m_customObjects.push_back(object);
    } catch (const std::bad_alloc&) {
        delete object;
        return nullptr;
    }
    return object;
}

int32_t WriteGraphicUnitAttributes(IXmlWriter* writer, CQOBGraphicUnit* part)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (part == nullptr)
        return QOB_E_FAIL;
    int32_t code = part->GetIdentity().WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    if (!part->GetName().IsEmpty() && WriteAttributeString(writer, u"Name", part->GetName()) != 0)
        return QOB_E_FAIL;
    if (part->IsInvisible() && WriteAttrWord(writer, u"Invisible", u"true") != 0)
        return QOB_E_FAIL;
    double alpha = part->GetAlpha();
    // An alpha of 0.5 is written; 1.0 is left out, and so are values out of range such as -1 or
    // 1.5, without an error.
    if (alpha >= 0.0 && alpha < 1.0 && WriteAttrDouble(writer, u"Alpha", alpha) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

int32_t WriteGraphicUnitChildren(IXmlWriter* writer, CQOBGraphicUnit* part, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (part == nullptr)
        return QOB_E_FAIL;
    if (part->GetActionsIfAny() != nullptr) {
        if (writer->StartElement(u"Actions") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteActionList(writer, part->GetActionsIfAny(), subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Actions") != 0)
            return QOB_E_FAIL;
    }
    if (part->GetAnnotIfAny() != nullptr) {
        if (writer->StartElement(u"Annot") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteAnnotElement(writer, part->GetAnnotIfAny(), subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Annot") != 0)
            return QOB_E_FAIL;
    }
    if (part->GetCustomObjects().empty())
        return QOB_OK;
    // The version is tested before the subset, so custom objects make a version 10 write fail even
    // in subset A. In other versions subset A skips them and still reports success.
    if (version == QOB_VERSION_10)
        return kCustomObjectVersion;
    if (subset == QOB_SUBSET_A)
        return QOB_OK;
    // The objects are written in the order they were added, each in an element of its own.
    for (IQOBCustomObject* object : part->GetCustomObjects()) {
        if (writer->StartElement(u"CustomObject") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteCustomObject(writer, object);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"CustomObject") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}
