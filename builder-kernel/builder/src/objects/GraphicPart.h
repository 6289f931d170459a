#pragma once
// CQOBGraphicUnit: the graphic part that every drawable resource owns: its
// identity record and the data all graphic units share (name, visibility,
// alpha, actions, annotation, custom objects). Made by the resource's
// constructor with the resource's kind and destroyed with it; it owns the
// action list, the annotation and the custom objects, all made on demand.
//
// WriteGraphicUnitAttributes and WriteGraphicUnitChildren write that data
// into a resource's open element: the attributes before the resource's own,
// the children before the resource's own children. Each returns 0 or the
// first code.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "kernel/Identity.h"
#include "qob/objects/GraphicUnit.h"

class CQOBGraphicUnit final : public IQOBGraphicUnit
{
public:
    explicit CQOBGraphicUnit(int32_t kind) : m_identity(kind) {}
    ~CQOBGraphicUnit() override;
    CQOBGraphicUnit(const CQOBGraphicUnit&) = delete;
    CQOBGraphicUnit& operator=(const CQOBGraphicUnit&) = delete;

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void SetName(const char16_t* name) override;
    void SetInvisible(bool invisible) override { m_invisible = invisible; }
    void SetAlpha(double alpha) override { m_alpha = alpha; }
    IQOBActionList* GetActions() override;
    void SetAnnot(const AnnotRecord* record) override;
    IQOBAnnotation* GetAnnot(bool create) override;
    IQOBCustomObject* AddCustomObject() override;
    virtual void Reserved(void* first, void* second) {}
    virtual void SetDocumentKey(QOBDocumentKey key) { m_identity.SetDocumentKey(key); }
    virtual void SetID(int32_t id) { m_identity.SetID(id); }
    virtual QOBDocumentKey GetDocumentKey() { return m_identity.GetDocumentKey(); }
    virtual int32_t GetReferenceCount() { return m_identity.GetReferenceCount(); }

    CQOBIdentity& GetIdentity() { return m_identity; }
    const CWideString& GetName() const { return m_name; }
    bool IsInvisible() const { return m_invisible; }
    double GetAlpha() const { return m_alpha; }
    IQOBActionList* GetActionsIfAny() const { return m_actions; }
    IQOBAnnotation* GetAnnotIfAny() const { return m_annotation; }
    const std::vector<IQOBCustomObject*>& GetCustomObjects() const { return m_customObjects; }

private:
    CWideString m_name;
    bool m_invisible = false;
    double m_alpha = 1.0;
    IQOBActionList* m_actions = nullptr;
    IQOBAnnotation* m_annotation = nullptr;
    std::vector<IQOBCustomObject*> m_customObjects;
    CQOBIdentity m_identity;
};

int32_t WriteGraphicUnitAttributes(IXmlWriter* writer, CQOBGraphicUnit* part);
int32_t WriteGraphicUnitChildren(IXmlWriter* writer, CQOBGraphicUnit* part, int32_t subset, int32_t version);
