#pragma once
// TGraphicResource<Interface>: the common body of the drawable resources.
// It holds the graphic part as a member and answers the graphic-unit and
// identity operations of the resource's interface by forwarding them to it.
// Each resource class derives from it and adds its own operations, its
// element names and its element writer.
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "objects/GraphicPart.h"

template <class Interface>
class TGraphicResource : public Interface, public IQOBKernelObject
{
public:
    TGraphicResource(const TGraphicResource&) = delete;
    TGraphicResource& operator=(const TGraphicResource&) = delete;

    int32_t GetKind() override { return m_part != nullptr ? m_part->GetKind() : 0; }
    int32_t GetID() override { return m_part != nullptr ? m_part->GetID() : 0; }
    void SetName(const char16_t* name) override
    {
        if (m_part != nullptr)
            m_part->SetName(name);
    }
    void SetInvisible(bool invisible) override
    {
        if (m_part != nullptr)
            m_part->SetInvisible(invisible);
    }
    void SetAlpha(double alpha) override
    {
        if (m_part != nullptr)
            m_part->SetAlpha(alpha);
    }
    IQOBActionList* GetActions() override { return m_part != nullptr ? m_part->GetActions() : nullptr; }
    void SetAnnot(const AnnotRecord* record) override
    {
        if (m_part != nullptr)
            m_part->SetAnnot(record);
    }
    IQOBAnnotation* GetAnnot(bool create) override { return m_part != nullptr ? m_part->GetAnnot(create) : nullptr; }
    IQOBCustomObject* AddCustomObject() override { return m_part != nullptr ? m_part->AddCustomObject() : nullptr; }

    void SetDocumentKey(QOBDocumentKey key) override
    {
        if (m_part != nullptr)
            m_part->SetDocumentKey(key);
    }
    void SetID(int32_t id) override
    {
        if (m_part != nullptr)
            m_part->SetID(id);
    }
    QOBDocumentKey GetDocumentKey() override { return m_part != nullptr ? m_part->GetDocumentKey() : nullptr; }
    int32_t GetReferenceCount() override { return m_part != nullptr ? m_part->GetReferenceCount() : 0; }

    CQOBIdentityCore* GetIdentityCore() override
    {
        return m_part != nullptr ? m_part->GetIdentity().GetCore() : nullptr;
    }

    CQOBGraphicUnit* GetGraphicPart() const { return m_part; }

protected:
    // The graphic part's share of WritesAlone: an annotation may store its
    // attachment as an item.
    bool PartWritesAlone() const { return m_part->GetAnnotIfAny() == nullptr; }

protected:
    explicit TGraphicResource(int32_t kind) : m_unit(kind), m_part(&m_unit) {}
    ~TGraphicResource() = default;

private:
    CQOBGraphicUnit m_unit;

protected:
    CQOBGraphicUnit* const m_part;
};
