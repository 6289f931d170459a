#pragma once
// Makes the calling thread format and parse numbers in the "C" locale while the
// object lives, whatever locale the process has set. Nests.

namespace platform {

class ScopedCLocale
{
public:
    ScopedCLocale();
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    void* m_previous;
};

}  // namespace platform
