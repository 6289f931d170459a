#pragma once
// CBracketList: a parsed bracketed list such as "[1 [2 3] 4]". A node is a
// value (its token), a list of child nodes, or absent (what GetChild answers
// past the end). Lists nest at most kMaxDepth deep: deeper input fails.
#include <cstdint>
#include <memory>
#include <vector>

class CBracketList {
public:
    enum Kind : int32_t { kValue = 0, kList = 1, kAbsent = 2 };
    static constexpr int32_t kMaxDepth = 32;

    CBracketList() = default;
    ~CBracketList() { Clear(); }
    CBracketList(const CBracketList&) = delete;
    CBracketList& operator=(const CBracketList&) = delete;

    // Resets to an empty value node over `text`, copied when `copy` is set
    // (the node then owns it), else borrowed.
    void Init(const char16_t* text, bool copy);
    // From `start` (after blanks) a '[' and its items up to the matching ']':
    // the index of that ']', or -1.
    int32_t Parse(int32_t start);
    // The child at `index`, or an absent node.
    const CBracketList& GetChild(int32_t index) const;
    bool Append(std::unique_ptr<CBracketList> child);
    // Frees the children and the owned text.
    void Clear();

    int32_t GetKind() const { return m_kind; }
    int32_t GetCount() const { return static_cast<int32_t>(m_children.size()); }
    // A value node's token; the root's whole text.
    const char16_t* GetText() const { return m_text; }

private:
    explicit CBracketList(Kind kind) : m_kind(kind) {}
    int32_t ParseAt(int32_t start, int32_t depth);

    std::vector<std::unique_ptr<CBracketList>> m_children;
    const char16_t* m_text = nullptr;
    std::unique_ptr<char16_t[]> m_owned;
    int32_t m_kind = kValue;
};

// Clears the node, takes a copy of the text and parses it from index 0: the
// node, or null when the text is not a bracketed list.
CBracketList* ParseBracketList(CBracketList& node, const char16_t* text);
