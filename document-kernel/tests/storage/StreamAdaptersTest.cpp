/*
 * Exercises three adapters that join different stream interfaces: a caller's stream used as a
 * kernel stream, a kernel stream used as a caller's stream, and a kernel stream used as a
 * decoder's source. A string-backed caller stream stands at the far end of the first and counts
 * how often it is closed. Much of what is checked is the translation of results, since one side
 * reports status codes, another positions or byte counts, and the decoder 0 or 1.
 */
#include "storage/StreamAdapters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/EosMemoryStream.h"

namespace {

// A caller stream over a string.
class StringStream : public IZemStream {
public:
    StringStream(std::string data, bool readOnly) : m_data(std::move(data)), m_readOnly(readOnly) {}
    // The copy takes the data and the access flag but starts at position 0, not open and with no
    // closes counted. The caller owns it.
    IZemStream* Clone() override { return new StringStream(m_data, m_readOnly); }
    bool Open(bool) override { return m_open = true; }
    void Close() override { m_open = false; ++closed; }
    int64_t GetSize() override { return int64_t(m_data.size()); }
    // Origin 0 counts from the start, 1 from the current position and any other value from the
    // end. A target before the start gives -1 and leaves the position unchanged; one past the end
    // is accepted.
    int64_t Seek(int64_t offset, int32_t origin) override
    {
        int64_t base = origin == 0 ? 0 : origin == 1 ? m_pos : int64_t(m_data.size());
        if (base + offset < 0)
            return -1;
        return m_pos = base + offset;
    }
    int64_t Tell() override { return m_pos; }
    bool IsReadOnly() override { return m_readOnly; }
    int64_t Read(void* buffer, int64_t count) override
    {
        // The outer max turns a negative remainder, as after a seek past the end, into 0;
        // converted to size_t it would become a huge length.
        int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, int64_t(m_data.size()) - m_pos));
        std::memcpy(buffer, m_data.data() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    int64_t Write(const void* data, int64_t count) override
    {
        // Overwrites in place and grows the string when the data runs past its end: "XY" at
        // position 0 of "abc" leaves "XYc".
        m_data.replace(size_t(m_pos), size_t(count), static_cast<const char*>(data), size_t(count));
        m_pos += count;
        return count;
    }
    bool Flush() override { return true; }
    int closed = 0;

private:
    std::string m_data;
    bool m_readOnly;
    bool m_open = false;
    int64_t m_pos = 0;
};

TEST(CallerStreamAdapter, ReadsSeeksAndRefusesWhatTheStreamCannot)
{
    StringStream caller("ab", true);
    {
        // The inner scope destroys the adapter before the close count is read, so the one close
        // comes from the adapter and the caller's stream is still alive to be asked.
        CCallerStreamAdapter adapter(&caller);
        ASSERT_EQ(adapter.Open(EOS_MODE_READ), EOS_OK);
        EXPECT_EQ(adapter.Seek(0, 3), EOS_E_UNSUPPORTED);
        EXPECT_EQ(adapter.Write("x", 1), EOS_E_FAIL);
        EXPECT_EQ(adapter.Flush(), EOS_E_FAIL);
        EXPECT_EQ(adapter.GetAccess(), EOS_ACCESS_READ);
        EXPECT_EQ(adapter.SetAccess(EOS_ACCESS_READ_WRITE), EOS_E_FAIL);
        int32_t byte = 0;
        EXPECT_EQ(adapter.ReadByte(byte), EOS_OK);
        EXPECT_EQ(byte, 'a');
        EXPECT_EQ(adapter.ReadByte(byte), EOS_OK);
        EXPECT_EQ(byte, 'b');
        // The end is reported as soon as the last byte has been read; no failing read is needed
        // first.
        EXPECT_TRUE(adapter.IsEOF());
        // Reading at the end still returns EOS_OK and signals the end through the value -1, so a
        // loop has to test the byte and not just the code.
        EXPECT_EQ(adapter.ReadByte(byte), EOS_OK);
        EXPECT_EQ(byte, -1);
        EXPECT_EQ(adapter.PeekByte(byte), EOS_E_UNSUPPORTED);
        EXPECT_EQ(adapter.SetSize(0), EOS_E_NOT_IMPLEMENTED);
    }
    EXPECT_EQ(caller.closed, 1);  // closed, not destroyed
}

TEST(CallerStreamAdapter, WritesThroughAWritableStream)
{
    StringStream caller("abc", false);
    CCallerStreamAdapter adapter(&caller);
    ASSERT_EQ(adapter.Open(EOS_MODE_READ_WRITE), EOS_OK);
    EXPECT_EQ(adapter.Write("XY", 2), EOS_OK);
    // The write left the position at 2, so without this seek the read would start at "c".
    EXPECT_EQ(adapter.Seek(0, EOS_SEEK_BEGIN), EOS_OK);
    char buffer[4] = {};
    int64_t got = 0;
    EXPECT_EQ(adapter.Read(buffer, 3, got), EOS_OK);
    EXPECT_EQ(std::string(buffer, size_t(got)), "XYc");
    IEosStream* clone = adapter.Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetSize(), 3);
    delete clone;
}

TEST(CallerStreamAdapter, WithoutStreamEverySlotFails)
{
    CCallerStreamAdapter adapter(nullptr);
    int32_t byte = 0;
    int64_t got = 0;
    // Without a stream, calls that return a status give EOS_E_FAIL, while size and position use -1
    // and the clone is null.
    EXPECT_EQ(adapter.Open(EOS_MODE_READ), EOS_E_FAIL);
    EXPECT_EQ(adapter.Read(&byte, 1, got), EOS_E_FAIL);
    EXPECT_EQ(adapter.GetSize(), -1);
    EXPECT_EQ(adapter.Tell(), -1);
    EXPECT_EQ(adapter.Clone(), nullptr);
}

TEST(ItemStreamAdapter, ReadOnlyOverAKernelStream)
{
    char data[] = "hello";
    CItemStreamAdapter item(new CEosMemoryStream(data, 5, 5), true);
    EXPECT_TRUE(item.IsReadOnly());
    ASSERT_TRUE(item.Open(false));
    EXPECT_EQ(item.Write("x", 1), -1);
    EXPECT_FALSE(item.Flush());
    // On this side a seek returns the new position. The refused origin below leaves it at 1, which
    // is why the read asks for eight bytes and gets the four of "ello".
    EXPECT_EQ(item.Seek(1, 0), 1);
    EXPECT_EQ(item.Seek(0, 3), -1);
    char buffer[8] = {};
    EXPECT_EQ(item.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "ello");
    EXPECT_EQ(item.Clone(), nullptr);
}

TEST(DecoderSourceAdapter, ReadsAsTheDecodersFileSource)
{
    char data[] = "abcdef";
    CEosMemoryStream stream(data, 6, 6);
    ASSERT_EQ(stream.Open(EOS_MODE_READ), EOS_OK);
    CDecoderSourceAdapter source(&stream);
    EXPECT_EQ(source.GetSize(), 6);
    // The decoder's seek returns 0 for success, not the position reached, which here is 2.
    EXPECT_EQ(source.Seek(2, 0), 0);
    char buffer[8] = {};
    int32_t got = 0;
    EXPECT_EQ(source.Read(buffer, 3, &got), 0);
    EXPECT_STREQ(buffer, "cde");
    // A short read is a failure, as for a file.
    EXPECT_EQ(source.Read(buffer, 3, &got), 1);
    // After the seek to 2 and three bytes read, only "f" is left. It is still delivered and
    // counted, and the position moves to 6, although the call reports failure.
    EXPECT_EQ(got, 1);
    EXPECT_EQ(source.Tell(), 6);
}

}  // namespace
