#pragma once
// Where the streamed writer's bytes go: the converter's pipe, or a string in
// tests and the fuzz target. Every write passes a 1000-byte staging buffer.
#include <cstddef>
#include <string>

namespace ipn {

class EpsSink {
public:
    virtual ~EpsSink() = default;
    // Stages n bytes; false once the reader has gone (nothing more is wanted).
    bool Stage(const void* data, size_t n);
    bool Stage(const std::string& text) { return Stage(text.data(), text.size()); }
    // Writes what is staged and ends the stream; the writer's last act.
    void Finish();
    bool Broken() const { return m_broken; }

protected:
    // Writes all n bytes; false when the reader has gone.
    virtual bool Deliver(const char* data, size_t n) = 0;
    virtual void Close() = 0;

private:
    static constexpr size_t kStagingBytes = 1000;
    char m_staged[kStagingBytes];
    size_t m_fill = 0;
    bool m_broken = false;
    bool m_finished = false;
};

class StringEpsSink final : public EpsSink {
public:
    std::string text;
    bool closed = false;

protected:
    bool Deliver(const char* data, size_t n) override
    {
        text.append(data, n);
        return true;
    }
    void Close() override { closed = true; }
};

}  // namespace ipn
