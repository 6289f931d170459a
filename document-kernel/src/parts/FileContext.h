#pragma once
// CQuirFileContext: the state shared by every node of one opened file. This
// header holds what the model and the serializers rely on so far: the set of
// modified parts, the part nodes that the next save writes, in the order they
// were first changed.
#include <algorithm>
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

private:
    std::vector<CQuirNode*> m_modifiedParts;
};
