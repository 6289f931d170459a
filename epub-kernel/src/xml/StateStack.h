#pragma once
// The state numbers of a reader's open elements: one pushed per start tag,
// popped at the matching end tag, over a bottom state 0 that never goes.
#include <new>
#include <vector>

class EKStateStack {
public:
    int Top() const { return m_states.back(); }
    // False when memory runs out (the caller stops the parse).
    bool Push(int state) noexcept
    {
        try {
            m_states.push_back(state);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    void Pop()
    {
        if (m_states.size() > 1)
            m_states.pop_back();
    }
    void Reset() { m_states.resize(1); }

private:
    std::vector<int> m_states{0};
};
