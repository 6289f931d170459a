/*
 * Joins the interface through which a script is filled and the kernel interface through which it
 * is numbered and written in one object. The identity member answers for kind, ID, document key
 * and reference count. The language, includes and code are plain stored values, and the const
 * getters hand them to WriteScriptElement, which is no member and no friend.
 */
#pragma once
// CQOBScript: the script resource (kind 24). WriteScriptElement fills an
// open "Script" element; scripts are written only in QUIR_Full 1.2.
#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "qob/objects/Script.h"

class CQOBScript final : public IQOBScript, public IQOBKernelObject
{
public:
    CQOBScript() : m_identity(QOB_KIND_SCRIPT) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    void SetLanguageType(int32_t type) override { m_languageType = type; }
    void SetCode(const char16_t* code) override;
    void AddInclude(const int32_t& id) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    int32_t GetLanguageType() const { return m_languageType; }
    const std::vector<int32_t>& GetIncludes() const { return m_includes; }
    const CWideString& GetCode() const { return m_code; }
    const CQOBIdentity& GetIdentity() const { return m_identity; }

private:
    // Preset to the one language WriteScriptElement accepts, so a script whose type was not set
    // can be written.
    int32_t m_languageType = QOB_SCRIPT_JAVASCRIPT;
    // Kept in the order of the AddInclude calls, duplicates included; each nonzero ID becomes one
    // "Include" element.
    std::vector<int32_t> m_includes;
    CWideString m_code;
    CQOBIdentity m_identity;
};

int32_t WriteScriptElement(IXmlWriter* writer, CQOBScript* script, int32_t subset, int32_t version);
