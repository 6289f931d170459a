#pragma once
// An environment variable set (or unset) for one scope: the old value comes
// back when the scope ends, also when a failed assertion leaves it early.
#include <cstdlib>
#include <optional>
#include <string>

namespace dravo_test {

class ScopedEnv {
public:
    // Sets (or, with nullopt, unsets) a variable until the scope ends.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

}  // namespace dravo_test
