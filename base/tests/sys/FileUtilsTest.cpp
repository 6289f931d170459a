/*
 * Checks folder deletion, path resolution, digests, checksums and named buffers against real
 * files, fixed tables and independently computed values. The deletion tests each work in a fresh
 * temporary folder, whose path they widen to UTF-16 for the call. Beyond the tabulated cases,
 * ComputeMd5 is compared with the digest facade and XorChecksum with a plain byte loop. The buffer
 * tests share a fixture that frees the data of both records after each test, so whatever an
 * assignment leaves there must be null or a block of its own from new[].
 */
#include "base/FileUtils.h"

#include "base/Crypto.h"
#include "base/WideString.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Widens byte by byte, which is right for ASCII only. The test with a non-ASCII folder name
// therefore appends that name as a UTF-16 literal.
std::u16string Ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Utf8(const CWideString& s) {
    std::string out;
    for (int32_t i = 0; i < s.GetLength(); ++i)
        out += static_cast<char>(s.GetAt(i));  // the cases below are ASCII
    return out;
}

class DeleteDirectoryTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "dravo-fileutils-XXXXXX").string();
        // mkdtemp writes the final name into the string itself, so m_scratch is set only
        // afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_scratch = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_scratch, ec);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test goes on.
    static void Write(const fs::path& p) { std::ofstream(p) << "data"; }

    fs::path m_scratch;
};

TEST_F(DeleteDirectoryTreeTest, RemovesReadOnlyFileAndNestedFolder) {
    fs::path tree = m_scratch / "tree";
    fs::create_directories(tree / "nested" / "more");
    Write(tree / "readonly.txt");
    Write(tree / "nested" / "more" / "x.bin");
    // On POSIX systems removing a file depends on the permissions of its folder and not on its
    // own, so a read-only file must not stop the deletion.
    chmod((tree / "readonly.txt").c_str(), 0444);
    EXPECT_TRUE(DeleteDirectoryTree(Ascii16(tree.string()).c_str()));
    EXPECT_FALSE(fs::exists(tree));
}

TEST_F(DeleteDirectoryTreeTest, KeepsWhatLinksPointTo) {
    fs::path tree = m_scratch / "tree", outside = m_scratch / "outside";
    fs::create_directories(tree);
    fs::create_directories(outside);
    Write(outside / "keep.txt");
    fs::create_directory_symlink(outside, tree / "link");
    // The link inside the tree has to be removed as an entry without being followed; keep.txt
    // would vanish otherwise. The trailing slash also checks that form of the path.
    EXPECT_TRUE(DeleteDirectoryTree(Ascii16(tree.string() + "/").c_str()));
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    fs::create_directory_symlink(outside, m_scratch / "alias");
    // When the path itself is a link to a folder, the call refuses it and leaves the target's
    // content alone.
    EXPECT_FALSE(DeleteDirectoryTree(Ascii16((m_scratch / "alias").string()).c_str()));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(DeleteDirectoryTreeTest, ConvertsNonAsciiNames) {
    fs::path tree = m_scratch / "\xE6\x95\xB0\xE6\x8D\xAE";  // UTF-8 of the two units below
    fs::create_directories(tree / "sub");
    Write(tree / "sub" / "f");
    // Two UTF-16 units here stand for six UTF-8 bytes on disk, so the folder is found only if the
    // path is converted and not narrowed unit by unit.
    std::u16string wide = Ascii16(m_scratch.string()) + u"/\u6570\u636E";
    EXPECT_TRUE(DeleteDirectoryTree(wide.c_str()));
    EXPECT_FALSE(fs::exists(tree));
}

TEST_F(DeleteDirectoryTreeTest, RefusesMissingEmptyNullAndBrokenPaths) {
    EXPECT_FALSE(DeleteDirectoryTree(Ascii16((m_scratch / "missing").string()).c_str()));
    EXPECT_FALSE(DeleteDirectoryTree(u""));
    EXPECT_FALSE(DeleteDirectoryTree(nullptr));
    // A high surrogate followed by an ordinary letter has no UTF-8 form, so the path cannot be
    // converted.
    const char16_t lone[] = {u'/', 0xD800, u'x', 0};  // unpaired surrogate
    EXPECT_FALSE(DeleteDirectoryTree(lone));
}

// The whole name has to match: a longer name that merely starts or ends with a dot is an ordinary
// entry, and null counts as no match.
TEST(IsDotEntry, OnlyDotAndDotDot) {
    struct Case {
        const char16_t* name;
        bool dot;
    } cases[] = {{u".", true}, {u"..", true}, {u"...", false}, {u".a", false},
                 {u"a.", false}, {u"", false}, {nullptr, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsDotEntry(c.name), c.dot);
}

TEST(ResolveRelativePath, ResolvesAgainstTheBase) {
    // Results start at the root and use forward slashes. A path that is empty or ends in a dot
    // entry names a folder and keeps a closing slash. Climbing above the root gives false but
    // still yields a path: for /a/b and ../../../x, two steps reach the root, the third is
    // dropped, and the result is /x.
    struct Case {
        const char16_t* base;
        const char16_t* path;
        const char* result;
        bool ok;
    } cases[] = {
        {u"/a/b", u"c", "/a/b/c", true},
        {u"/a/b", u"../x", "/a/x", true},
        {u"/a/b", u"/x", "/x", true},
        {u"/a/b", u"..", "/a/", true},
        {u"/", u"..", "/", false},
        {u"a/b", u"./c/./d", "/a/b/c/d", true},
        {u"", u"", "/", true},
        {u"/a/b", u"", "/a/b/", true},
        {u"/a/b", u"c/", "/a/b/c/", true},
        {u"/a/b", u".", "/a/b/", true},
        {u"\\a\\b", u"c\\d", "/a/b/c/d", true},
        {u"/a/b", u"\\x", "/x", true},
        {u"/a/b", u"../../../x", "/x", false},
        {u"/a//b/", u".hidden/..x", "/a/b/.hidden/..x", true},
        {u"", u"c/d", "/c/d", true},
        {u"/a", u"c/../../..", "/", false},
    };
    for (const auto& c : cases) {
        // Serves as input and output: it carries the relative path in and holds the resolved one
        // after the call, also when that returns false.
        CWideString path(c.path);
        EXPECT_EQ(ResolveRelativePath(CWideString(c.base), path), c.ok) << c.result;
        EXPECT_EQ(Utf8(path), c.result);
    }
}

TEST(ComputeMd5, MatchesTheReferenceDigests) {
    // Test suite of RFC 1321, appendix A.5.
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        uint8_t digest[16];
        ASSERT_TRUE(ComputeMd5(reinterpret_cast<const uint8_t*>(c.text), digest,
                               static_cast<int32_t>(std::strlen(c.text))));
        // Room for 32 digits and a terminator. Each snprintf writes two digits and a zero that the
        // next one overwrites; the last zero lands at index 32.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_STREQ(hex, c.digest) << c.text;
    }
    uint8_t digest[16], byte = 0;
    // Null data is refused even with length 0, unlike the empty string in the table, which has a
    // valid pointer.
    EXPECT_FALSE(ComputeMd5(nullptr, digest, 0));
    EXPECT_FALSE(ComputeMd5(&byte, nullptr, 1));
    EXPECT_FALSE(ComputeMd5(&byte, digest, -1));
}

TEST(ComputeMd5, EveryLengthAroundTheBlocksGivesTheCryptoFacadesDigest) {
    // Books written before keep their check values: the MD5 of the package's
    // entries is the facade's at every length, one block's padding and its
    // length field included (55, 56, 63, 64 and 119, 120 bytes), and past
    // 2^16 and 2^24 bytes.
    std::vector<uint8_t> bytes((1 << 24) + 131);
    uint32_t state = 12345;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        byte = static_cast<uint8_t>(state >> 24);
    }
    std::vector<int32_t> lengths;
    for (int32_t length = 0; length <= 260; ++length)
        lengths.push_back(length);
    for (int32_t length : {4095, 4096, 65535, 65536, 65537, 1 << 24, (1 << 24) + 131})
        lengths.push_back(length);
    for (int32_t length : lengths) {
        uint8_t digest[16];
        ASSERT_TRUE(ComputeMd5(bytes.data(), digest, length)) << length;
        // The facade allocates the digest itself, and the caller releases it with free, not
        // delete[].
        uint8_t* facade = nullptr;
        int facadeLength = 0;
        ASSERT_EQ(Velmont_Digest(bytes.data(), length, &facade, &facadeLength, VelmontMd5), 0) << length;
        ASSERT_EQ(facadeLength, 16);
        EXPECT_EQ(std::memcmp(digest, facade, 16), 0) << length;
        std::free(facade);
    }
}

TEST(XorChecksum, FoldsAllBytes) {
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0xF0};
    // 1 ^ 2 ^ 3 is 0, so the fourth byte alone decides the next result, 0xF0. A length of zero or
    // less and null data give 0.
    EXPECT_EQ(XorChecksum(3, bytes), 0x00);
    EXPECT_EQ(XorChecksum(4, bytes), 0xF0);
    EXPECT_EQ(XorChecksum(0, bytes), 0x00);
    EXPECT_EQ(XorChecksum(-1, bytes), 0x00);
    EXPECT_EQ(XorChecksum(3, nullptr), 0x00);
}

// The sum goes eight bytes a step: every length around the steps, from
// every alignment, folds as a byte-by-byte sum does.
TEST(XorChecksum, EveryLengthAndAlignmentFoldsAsByteByByte) {
    // Eight spare bytes make room for the shifted starts: the furthest read, 64 bytes from start
    // 7, ends at index 70 of 72.
    std::vector<uint8_t> bytes(64 + 8);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11) ^ static_cast<uint8_t>(1u << (i % 8));
    for (int32_t start = 0; start < 8; ++start) {
        for (int32_t length = 0; length <= 64; ++length) {
            uint8_t expected = 0;
            for (int32_t i = 0; i < length; ++i)
                expected ^= bytes[static_cast<size_t>(start + i)];
            EXPECT_EQ(XorChecksum(length, bytes.data() + start), expected) << start << " " << length;
        }
    }
    // One byte set in each lane of a step is counted once.
    for (int32_t lane = 0; lane < 16; ++lane) {
        // Sixteen bytes are two full steps. A lane that was skipped or folded twice would give 0
        // in place of 0x5A.
        std::vector<uint8_t> one(16, 0);
        one[static_cast<size_t>(lane)] = 0x5A;
        EXPECT_EQ(XorChecksum(16, one.data()), 0x5A) << lane;
    }
}

class NamedBufferTest : public ::testing::Test {
protected:
    void TearDown() override {
        delete[] m_a.data;
        delete[] m_b.data;
    }
    // Allocates without freeing what the record held, so it must be used on a record whose data is
    // still null. The copied name includes its terminator, and the byte count stops at the first
    // zero.
    static void Fill(NamedBuffer& b, const char16_t* name, const char* bytes) {
        std::char_traits<char16_t>::copy(b.name, name, std::char_traits<char16_t>::length(name) + 1);
        b.count = static_cast<uint32_t>(std::strlen(bytes));
        b.data = new uint8_t[b.count];
        std::memcpy(b.data, bytes, b.count);
    }
    NamedBuffer m_a{}, m_b{};
};

TEST_F(NamedBufferTest, AssignCopiesNameAndBytes) {
    Fill(m_a, u"png", "\x89PNG");
    Fill(m_b, u"old", "previous");
    EXPECT_EQ(NamedBuffer_Assign(&m_b, &m_a), 0);
    EXPECT_EQ(std::u16string(m_b.name), u"png");
    ASSERT_EQ(m_b.count, 4u);
    // The copy needs a block of its own; a shared one would be freed twice in TearDown.
    EXPECT_NE(m_b.data, m_a.data);
    EXPECT_EQ(std::memcmp(m_b.data, "\x89PNG", 4), 0);

    // An empty source empties the destination but still gives its name.
    NamedBuffer empty{};
    std::char_traits<char16_t>::copy(empty.name, u"dat", 4);
    EXPECT_EQ(NamedBuffer_Assign(&m_b, &empty), 0);
    EXPECT_EQ(m_b.count, 0u);
    EXPECT_EQ(m_b.data, nullptr);
    EXPECT_EQ(std::u16string(m_b.name), u"dat");

    // A count without data copies nothing.
    empty.count = 10;
    EXPECT_EQ(NamedBuffer_Assign(&m_b, &empty), 0);
    EXPECT_EQ(m_b.count, 0u);
}

TEST_F(NamedBufferTest, SelfAssignmentAndNullArguments) {
    Fill(m_a, u"ttf", "font");
    // An assignment that released the destination first would lose its own source here, so name
    // and bytes must survive.
    EXPECT_EQ(NamedBuffer_Assign(&m_a, &m_a), 0);
    ASSERT_EQ(m_a.count, 4u);
    EXPECT_EQ(std::memcmp(m_a.data, "font", 4), 0);
    EXPECT_EQ(NamedBuffer_Assign(nullptr, &m_a), 5);
    EXPECT_EQ(NamedBuffer_Assign(&m_a, nullptr), 5);
    EXPECT_EQ(NamedBuffer_Clone(nullptr), nullptr);
}

TEST_F(NamedBufferTest, UnterminatedNameIsCutTo31Units) {
    // Fills the whole array and leaves no terminator. The copy must stop by itself after 31 units
    // and end the name there.
    for (char16_t& c : m_a.name)
        c = u'x';
    EXPECT_EQ(NamedBuffer_Assign(&m_b, &m_a), 0);
    EXPECT_EQ(std::u16string(m_b.name), std::u16string(31, u'x'));
}

TEST_F(NamedBufferTest, CloneOfEmptyRecordHasNoData) {
    std::char_traits<char16_t>::copy(m_a.name, u"jpg", 4);
    NamedBuffer* copy = NamedBuffer_Clone(&m_a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->count, 0u);
    EXPECT_EQ(copy->data, nullptr);
    EXPECT_EQ(std::u16string(copy->name), u"jpg");
    NamedBuffer_Free(copy);

    // m_a still has null data from the first half, so Fill loses nothing. The clone is released by
    // NamedBuffer_Free, while the fixture frees the original.
    Fill(m_a, u"bin", "xyz");
    copy = NamedBuffer_Clone(&m_a);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->count, 3u);
    EXPECT_EQ(std::memcmp(copy->data, "xyz", 3), 0);
    NamedBuffer_Free(copy);
    // Freeing null must be accepted as a call without effect.
    NamedBuffer_Free(nullptr);
}

}  // namespace
