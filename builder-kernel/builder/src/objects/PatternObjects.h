/*
 * Keeps the settings of pattern and function resources until they are written as elements. The
 * setters accept values unchecked; WritePatternElement tests them later, so a bad size or reflect
 * method appears as a return code at writing, not at the call that set it. The pattern's cell list
 * is created on first request and must exist before the pattern is written.
 */
#pragma once
// CQOBPattern: the tiling pattern resource (kind 7), whose cell content is
// a layer list it owns. CQOBFunction: the function resource (kind 21), no
// graphic part; only its ID is written.
#include <vector>

#include "kernel/Identity.h"
#include "objects/GraphicResource.h"
#include "objects/NamedCopy.h"
#include "qob/objects/Pattern.h"

class CQOBPattern final : public TGraphicResource<IQOBPattern>
{
public:
    CQOBPattern() : TGraphicResource(QOB_KIND_PATTERN) {}
    ~CQOBPattern();

    void SetWidth(double width) override { m_width = width; }
    void SetHeight(double height) override { m_height = height; }
    // A step of zero or less is replaced by the next SetCellWidth call with that width. Set
    // afterwards, -1 stays and makes the writer return 4113, unless it matches the cell width.
    void SetXStep(double step) override { m_xStep = step; }
    void SetYStep(double step) override { m_yStep = step; }
    void SetViewportOrg(double x, double y) override;
    void SetReflectMethod(int32_t method) override { m_reflect = method; }
    void SetCellWidth(double width) override;
    void SetCellHeight(double height) override;
    IQOBLayerList* GetCellContent() override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    void GetDependencies(std::vector<int32_t>& ids) override;
    void ReleaseHeldObjects() override;

private:
    // The writer reads the fields directly, as the class offers no getters for them.
    friend int32_t WritePatternElement(IXmlWriter* writer, CQOBPattern* pattern, int32_t subset, int32_t version);

    // Both sizes start at 0, which the writer refuses with 4111, so they have to be set.
    double m_width = 0.0;
    double m_height = 0.0;
    // Zero stands for "not set" and lets the cell size fill in the step.
    double m_xStep = 0.0;
    double m_yStep = 0.0;
    double m_origin[2] = {0, 0};
    int32_t m_reflect = QOB_REFLECT_NONE;
    double m_cellWidth = 0.0;
    double m_cellHeight = 0.0;
    // Owned through a plain pointer: null until GetCellContent creates the list, and given back in
    // ReleaseHeldObjects or the destructor.
    IQOBLayerList* m_cell = nullptr;
};

// Has no graphic resource base, so it implements the kernel interface itself and forwards kind,
// ID, document key and reference count to m_identity.
class CQOBFunction final : public IQOBFunction, public IQOBKernelObject
{
public:
    CQOBFunction() : m_identity(QOB_KIND_FUNCTION) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void SetFirstArray(int32_t count, const double* values) override { Assign(m_first, count, values); }
    void SetSecondArray(int32_t count, const double* values) override { Assign(m_second, count, values); }
    const QOBNamedBuffer* SetData(const QOBNamedBuffer* data) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    const std::vector<double>& GetFirstArray() const { return m_first; }
    const std::vector<double>& GetSecondArray() const { return m_second; }
    CQOBIdentity& GetIdentity() { return m_identity; }

private:
    // Shared by both arrays; the values are copied, so the caller may free its own afterwards.
    static void Assign(std::vector<double>& array, int32_t count, const double* values);

    std::vector<double> m_first;
    std::vector<double> m_second;
    NamedCopy m_data;
    CQOBIdentity m_identity;
};

int32_t WritePatternElement(IXmlWriter* writer, CQOBPattern* pattern, int32_t subset, int32_t version);
int32_t WriteFunctionElement(IXmlWriter* writer, CQOBFunction* function);
