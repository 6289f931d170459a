#pragma once
// The public interface object of one annotation: the common setters, the
// markup setters for a markup kind and the kind's own setters, each reaching
// the annotation it serves. The annotation makes it on first request and
// owns it.
#include <memory>

#include "hul/HULAnnot.h"

class CPdfAnnot;
class CPdfMarkupPart;

// One kind's setters (the part of the interface object a kind adds).
class CPdfAnnotKindPart {
public:
    virtual ~CPdfAnnotKindPart() = default;
    // The kind's public interface.
    virtual void* Interface() = 0;
};

class CPdfAnnotInterfaceObject final : public IHULAnnot {
public:
    explicit CPdfAnnotInterfaceObject(CPdfAnnot* annot);
    ~CPdfAnnotInterfaceObject() override;
    CPdfAnnotInterfaceObject(const CPdfAnnotInterfaceObject&) = delete;
    CPdfAnnotInterfaceObject& operator=(const CPdfAnnotInterfaceObject&) = delete;

    // The markup setters (null for a kind that is not markup).
    IHULMarkupAnnot* GetMarkup() const;
    // The kind's setters (null for kind 0).
    void* GetKindInterface() const { return m_kind ? m_kind->Interface() : nullptr; }

    void* QueryInterface(int32_t id) override;
    void SetFlags(int32_t flags) override;
    void SetName(const char16_t* text) override;
    void SetContents(const char16_t* text) override;
    void SetRect(const double rect[4]) override;
    void SetBorderWidth(double width) override;
    void SetDashArray(const double* dash, uint32_t count) override;
    void SetColor(uint32_t count, const double* color) override;
    void SetModDate(const char16_t* text) override;
    IHULAnnotAppearance* GetAppearance() override;
    IHULAnnotAppearance* BeginAppearance() override;
    void DiscardAppearance() override;

private:
    CPdfAnnot* m_annot;
    std::unique_ptr<CPdfMarkupPart> m_markup;
    std::unique_ptr<CPdfAnnotKindPart> m_kind;
};
