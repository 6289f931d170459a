#pragma once
// CQuirFileContext: the state shared by every node of one opened file. This
// header holds what the model and the serializers rely on so far: the set of
// modified parts (the part nodes that the next save writes, in the order they
// were first changed), the object-ID counter and the save flags.
#include <algorithm>
#include <cstdint>
#include <vector>

class CQuirNode;

class CQuirFileContext {
public:
    // Adds the part once; a part already in the set keeps its place.
    void AddModifiedPart(CQuirNode* part)
    {
        if (!IsPartModified(part))
            m_modifiedParts.push_back(part);
    }
    void RemoveModifiedPart(CQuirNode* part)
    {
        m_modifiedParts.erase(std::remove(m_modifiedParts.begin(), m_modifiedParts.end(), part),
                              m_modifiedParts.end());
    }
    bool IsPartModified(const CQuirNode* part) const
    {
        return std::find(m_modifiedParts.begin(), m_modifiedParts.end(), part) != m_modifiedParts.end();
    }
    const std::vector<CQuirNode*>& GetModifiedParts() const { return m_modifiedParts; }

    // The highest object ID handed out (MaxUnitID); temporary IDs of new
    // objects are negative and written as MaxUnitID - ID.
    int32_t GetMaxUnitId() const { return m_maxUnitId; }
    void SetMaxUnitId(int32_t id) { m_maxUnitId = id; }
    // Every part is written on the next save (the encryption changed).
    bool GetRewriteAll() const { return m_rewriteAll; }
    void SetRewriteAll(bool all) { m_rewriteAll = all; }
    // A save into another package keeps the parts' modified flags.
    bool IsWritingSecondPackage() const { return m_secondPackage; }
    void SetWritingSecondPackage(bool second) { m_secondPackage = second; }

private:
    std::vector<CQuirNode*> m_modifiedParts;
    int32_t m_maxUnitId = 0;
    bool m_rewriteAll = false;
    bool m_secondPackage = false;
};
