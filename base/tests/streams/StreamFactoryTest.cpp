// The factory, the bulk copy and the whole-stream read.
#include "InnerProbe.h"
#include "StreamTestSupport.h"

#include <base/EosDeflateStream.h>

using namespace streamtest;

namespace {

// Sixteen bytes, matching the length of 16 that the ADM cases pass. It has static storage, so the
// pointer stored in a record stays valid after the function that filled it returns.
const uint8_t kFactoryKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(StreamFactory, RefusesUnknownKindsAndMissingRecords) {
  // A marker that is compared but never dereferenced. Had a refused call written null or an object
  // to the out parameter, the check after the four refusals would see it.
  IEosStream* stream = reinterpret_cast<IEosStream*>(0x1);
  EosMemoryStreamParams memory{};
  // Kinds 0 and 8 come with a non-null record, so the refusal can only be due to the kind.
  EXPECT_EQ(CreateEosStream(0, &memory, 0, &stream), EOS_E_INVALID_INPUT);
  EXPECT_EQ(CreateEosStream(8, &memory, 0, &stream), EOS_E_INVALID_INPUT);
  EXPECT_EQ(CreateEosStream(EOS_KIND_MEMORY, nullptr, 0, &stream), EOS_E_INVALID_INPUT);
  EXPECT_EQ(CreateEosStream(EOS_KIND_FILE, nullptr, 0, &stream), EOS_E_INVALID_INPUT);
  EXPECT_EQ(stream, reinterpret_cast<IEosStream*>(0x1)) << "written only on success";
  // This kind needs no record. Passing a mode makes the factory open the stream as well, so it is
  // already open on return, and the caller owns it.
  ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &stream), EOS_OK);
  EXPECT_TRUE(stream->IsOpen());
  delete stream;
}

TEST(StreamFactory, ConstructorFailuresBecomeCreateCode) {
  uint8_t buffer[8];
  EosMemoryStreamParams nullBuffer{nullptr, 8, 0};
  // 9 bytes in use out of a buffer of 8, and -1 in the next record: the third value is refused
  // both above the second and below zero.
  EosMemoryStreamParams tooFull{buffer, 8, 9};
  EosMemoryStreamParams negative{buffer, 8, -1};
  EosFileStreamParams emptyPath{u"", 0};
  EosFileStreamParams nullPath{nullptr, 0};
  struct Case {
    int32_t kind;
    void* params;
  } cases[] = {{EOS_KIND_MEMORY, &nullBuffer}, {EOS_KIND_MEMORY, &tooFull}, {EOS_KIND_MEMORY, &negative},
               {EOS_KIND_FILE, &emptyPath},    {EOS_KIND_FILE, &nullPath}};
  // The records exist this time but hold unusable values, so the code is EOS_E_CREATE and not the
  // EOS_E_INVALID_INPUT given for a missing record. The out pointer keeps its null.
  for (const Case& c : cases) {
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(c.kind, c.params, 0, &stream), EOS_E_CREATE) << c.kind;
    EXPECT_EQ(stream, nullptr);
  }
}

// Every decorating kind owns its inner stream, whatever the outcome.
struct Records {
  EosSXCStreamParams sxc{};
  EosDeflateStreamParams deflate{};
  EosADMStreamParams adm{};
  EosSubStreamParams sub{};

  // The factory takes an untyped pointer, so the record must match the kind passed with it. The
  // sub-stream is the default: a kind added to the table without a case here would be handed the
  // wrong record.
  void* For(int32_t kind) {
    switch (kind) {
    case EOS_KIND_SXC: return &sxc;
    case EOS_KIND_DEFLATE: return &deflate;
    case EOS_KIND_ADM: return &adm;
    default: return &sub;
    }
  }
  // Reads the pointer back after the factory call, to show whether it was cleared. Its cases must
  // stay in step with those of For.
  IEosStream* InnerFor(int32_t kind) {
    switch (kind) {
    case EOS_KIND_SXC: return sxc.inner;
    case EOS_KIND_DEFLATE: return deflate.inner;
    case EOS_KIND_ADM: return adm.inner;
    default: return sub.inner;
    }
  }
};

// One row of the table below. The name becomes part of a gtest test name, so it has to be unique
// and made of letters and digits.
struct InnerCase {
  const char* name;
  int32_t kind;
  int32_t mode;
  int32_t expected;
  // A plain function pointer, so the lambdas in the table cannot capture anything. They take the
  // inner stream as an argument and reach the key through its namespace scope.
  void (*fill)(Records&, IEosStream* inner);
};

class InnerOwnership : public ::testing::TestWithParam<InnerCase> {};

TEST_P(InnerOwnership, InnerIsGoneWithTheDecorator) {
  const InnerCase& c = GetParam();
  bool destroyed = false;
  Records records;
  c.fill(records, new InnerProbe(&destroyed));
  IEosStream* stream = nullptr;
  EXPECT_EQ(CreateEosStream(c.kind, records.For(c.kind), c.mode, &stream), c.expected);
  EXPECT_EQ(records.InnerFor(c.kind), nullptr) << "the record's inner pointer is cleared";
  // On success the inner stream must live exactly as long as the decorator, so it goes with the
  // delete. On failure there is nothing to delete, and the probe must already be gone when the
  // factory returns.
  if (c.expected == EOS_OK) {
    EXPECT_FALSE(destroyed);
    delete stream;
  }
  EXPECT_TRUE(destroyed);
}

// The failures come from two stages. Rows expecting EOS_E_CREATE pass EOS_MODE_CLOSE, so no
// opening is involved and the record itself is refused. Rows expecting EOS_E_BAD_MODE have an
// acceptable record and fail on the mode, when a decorator may already hold the inner stream.
const InnerCase kInnerCases[] = {
    {"DeflateOk", EOS_KIND_DEFLATE, EOS_MODE_WRITE, EOS_OK,
     [](Records& r, IEosStream* inner) { r.deflate = {inner, 0}; }},
    {"DeflateOpenMode6", EOS_KIND_DEFLATE, 6, EOS_E_BAD_MODE,
     [](Records& r, IEosStream* inner) { r.deflate = {inner, 0}; }},
    {"DeflateOpenMode4", EOS_KIND_DEFLATE, EOS_MODE_READ_WRITE, EOS_E_BAD_MODE,
     [](Records& r, IEosStream* inner) { r.deflate = {inner, 1}; }},
    {"AdmOk", EOS_KIND_ADM, EOS_MODE_CLOSE, EOS_OK,
     [](Records& r, IEosStream* inner) { r.adm = {inner, kFactoryKey, 16, u"AES-128-CTR", 1}; }},
    {"AdmWrongName", EOS_KIND_ADM, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.adm = {inner, kFactoryKey, 16, u"AES-256-CTR", 1}; }},
    {"AdmNullName", EOS_KIND_ADM, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.adm = {inner, kFactoryKey, 16, nullptr, 1}; }},
    {"AdmNullKey", EOS_KIND_ADM, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.adm = {inner, nullptr, 16, u"AES-128-CTR", 1}; }},
    {"AdmZeroKeyLength", EOS_KIND_ADM, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.adm = {inner, kFactoryKey, 0, u"AES-128-CTR", 0}; }},
    {"SubOk", EOS_KIND_SUB_STREAM, EOS_MODE_READ, EOS_OK,
     [](Records& r, IEosStream* inner) { r.sub = {inner, 0, 4}; }},
    {"SubOpenMode2", EOS_KIND_SUB_STREAM, EOS_MODE_WRITE, EOS_E_BAD_MODE,
     [](Records& r, IEosStream* inner) { r.sub = {inner, 0, 4}; }},
    {"SubNegativeOffset", EOS_KIND_SUB_STREAM, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.sub = {inner, -1, 4}; }},
    {"SubNegativeLength", EOS_KIND_SUB_STREAM, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.sub = {inner, 0, -4}; }},
    {"SxcOk", EOS_KIND_SXC, EOS_MODE_CLOSE, EOS_OK,
     [](Records& r, IEosStream* inner) { r.sxc = {inner, u"schema.bsg", u""}; }},
    {"SxcNullSchemaPath", EOS_KIND_SXC, EOS_MODE_CLOSE, EOS_E_CREATE,
     [](Records& r, IEosStream* inner) { r.sxc = {inner, nullptr, u""}; }},
};

// Names each test after its row instead of its index, as in
// Decorators/InnerOwnership.InnerIsGoneWithTheDecorator/AdmNullKey.
INSTANTIATE_TEST_SUITE_P(Decorators, InnerOwnership, ::testing::ValuesIn(kInnerCases),
                         [](const ::testing::TestParamInfo<InnerCase>& info) { return info.param.name; });

TEST(StreamFactory, OpenInnerIsClosedByTheWrapper) {
  StreamPtr inner = MemoryHolding(MakeData(100));
  ASSERT_EQ(inner->Open(EOS_MODE_READ), EOS_OK);
  // Ownership passes to the record here and to the factory in the next call. Create uses its
  // default EOS_MODE_CLOSE, so the decorator must report closed although its inner stream came in
  // open.
  EosDeflateStreamParams params{inner.release(), 0};
  StreamPtr stream = Create(EOS_KIND_DEFLATE, &params);
  EXPECT_FALSE(stream->IsOpen());
}

// Bulk copy.
class CopyTest : public ::testing::Test {
protected:
  // The source is left open for reading, while the destination stays closed so that each test can
  // pick its mode. The 50 old bytes use another seed, which lets a test tell kept content from
  // copied content.
  void SetUp() override {
    m_source = MemoryHolding(m_data);
    ASSERT_EQ(m_source->Open(EOS_MODE_READ), EOS_OK);
    m_destination = MemoryHolding(m_old);
  }
  const Bytes m_data = MakeData(1000, 7);
  const Bytes m_old = MakeData(50, 8);
  StreamPtr m_source;
  StreamPtr m_destination;
};

TEST_F(CopyTest, CountLimitsTheCopy) {
  // A count of 0 means everything, and a count past the end is cut to what exists: 5000 gives the
  // 1000 bytes of the source.
  struct Case {
    int64_t count;
    size_t copied;
  } cases[] = {{100, 100}, {0, 1000}, {1000, 1000}, {5000, 1000}};
  for (const Case& c : cases) {
    // ContentOf opens the destination for reading and closes it again, so every round has to open
    // it for writing anew.
    ASSERT_EQ(m_destination->Open(EOS_MODE_WRITE), EOS_OK);
    ASSERT_EQ(m_source->Seek(500, EOS_SEEK_BEGIN), EOS_OK);  // the copy starts at the source's start
    ASSERT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, EOS_SEEK_BEGIN, c.count), EOS_OK);
    m_destination->Close();
    EXPECT_EQ(ContentOf(*m_destination), Bytes(m_data.begin(), m_data.begin() + c.copied)) << c.count;
  }
}

TEST_F(CopyTest, OriginEndAppends) {
  // This mode keeps the old content. With the origin at the end, the 1000 copied bytes land behind
  // the 50 old ones, 1050 in all.
  ASSERT_EQ(m_destination->Open(EOS_MODE_READ_WRITE), EOS_OK);
  ASSERT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, EOS_SEEK_END, 0), EOS_OK);
  m_destination->Close();
  Bytes expected = m_old;
  expected.insert(expected.end(), m_data.begin(), m_data.end());
  EXPECT_EQ(ContentOf(*m_destination), expected);
}

TEST_F(CopyTest, ChecksumIsTheXorOfTheBytesCopied) {
  ASSERT_EQ(m_destination->Open(EOS_MODE_WRITE), EOS_OK);
  // Starts at a non-zero value to show that the copy sets the checksum and does not fold the bytes
  // into what was there; the expected sum starts at 0.
  uint8_t checksum = 0x5A;
  ASSERT_EQ(CopyEosStream(m_destination.get(), m_source.get(), &checksum, EOS_SEEK_BEGIN, 333), EOS_OK);
  uint8_t expected = 0;
  for (size_t i = 0; i < 333; ++i)
    expected ^= m_data[i];
  EXPECT_EQ(checksum, expected);
}

// Memory bound for a file goes in large pieces: the bytes and the checksum
// are those of the small pieces.
TEST_F(CopyTest, MemoryToFileInLargePieces) {
  TempDir dir;
  // 5,243,003 bytes: the odd 123 at the end leave a last piece shorter than any piece of a round
  // binary size.
  const Bytes data = MakeData(5 * 1024 * 1024 + 123, 9);
  StreamPtr source = MemoryHolding(data);
  ASSERT_EQ(source->Open(EOS_MODE_READ), EOS_OK);
  const std::u16string path = Wide(dir.File("copy"));
  EosFileStreamParams params{path.c_str(), 0};
  StreamPtr file = Create(EOS_KIND_FILE, &params, EOS_MODE_WRITE);
  // Four bytes go in first, so a copy that started at the beginning of the file instead of its end
  // would overwrite them.
  ASSERT_EQ(file->Write("head", 4), EOS_OK);
  uint8_t checksum = 0;
  ASSERT_EQ(CopyEosStream(file.get(), source.get(), &checksum, EOS_SEEK_END, 0), EOS_OK);
  // Closing comes before the file is read back by its path, so that nothing the stream may still
  // hold is missing from the comparison.
  ASSERT_EQ(file->Close(), EOS_OK);
  Bytes expected = {'h', 'e', 'a', 'd'};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(ReadFile(dir.File("copy")), expected);
  uint8_t xored = 0;
  for (uint8_t byte : data)
    xored ^= byte;
  EXPECT_EQ(checksum, xored);
}

TEST_F(CopyTest, RefusesBadStreams) {
  EXPECT_EQ(CopyEosStream(nullptr, m_source.get(), nullptr, 0, 0), EOS_E_INVALID_INPUT);
  // The destination is still closed here, yet the answer is EOS_E_INVALID_INPUT: a null stream is
  // reported ahead of one that is not open.
  EXPECT_EQ(CopyEosStream(m_destination.get(), nullptr, nullptr, 0, 0), EOS_E_INVALID_INPUT);
  ASSERT_EQ(m_destination->Open(EOS_MODE_WRITE), EOS_OK);
  EXPECT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, 0, -1), EOS_E_INVALID_INPUT);
  m_destination->Close();
  EXPECT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, 0, 0), EOS_E_NOT_OPEN);
  ASSERT_EQ(m_destination->Open(EOS_MODE_READ), EOS_OK);
  EXPECT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, 0, 0), EOS_E_NOT_WRITABLE);
  // Neither stream is closed between these steps. Open on an already open stream must succeed and
  // switch it to the new mode, so each check differs from a valid call in one condition.
  ASSERT_EQ(m_destination->Open(EOS_MODE_WRITE), EOS_OK);
  ASSERT_EQ(m_source->Open(EOS_MODE_WRITE), EOS_OK);
  EXPECT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, 0, 0), EOS_E_NOT_READABLE);
  ASSERT_EQ(m_source->Open(EOS_MODE_READ), EOS_OK);
  // 9 is not a seek origin. The source is readable again by now, so the origin is what gets
  // refused.
  EXPECT_EQ(CopyEosStream(m_destination.get(), m_source.get(), nullptr, 9, 0), EOS_E_INVALID_INPUT);
}

TEST_F(CopyTest, FailingReadOrWriteGivesCopyCode) {
  // A destination without room.
  uint8_t small[10];
  // Room for 10 bytes against a source of 1000. The failed write surfaces as EOS_E_COPY, the same
  // code the failed read below gives.
  EosMemoryStreamParams params{small, 10, 0};
  StreamPtr tight = Create(EOS_KIND_MEMORY, &params, EOS_MODE_WRITE);
  EXPECT_EQ(CopyEosStream(tight.get(), m_source.get(), nullptr, 0, 0), EOS_E_COPY);
  // A source whose compressed data is corrupt.
  Bytes garbage(4000, 0x77);
  // 0x78 0x9C is a well-formed zlib header, so the fault lies in the data behind it. The low bits
  // of 0x77 announce a final block of the reserved type 3, which no decoder accepts.
  garbage[0] = 0x78;
  garbage[1] = 0x9C;
  EosDeflateStreamParams deflate{MemoryHolding(garbage).release(), 0};
  StreamPtr corrupt = Create(EOS_KIND_DEFLATE, &deflate, EOS_MODE_READ);
  ASSERT_EQ(m_destination->Open(EOS_MODE_WRITE), EOS_OK);
  EXPECT_EQ(CopyEosStream(m_destination.get(), corrupt.get(), nullptr, 0, 0), EOS_E_COPY);
}

// Whole-stream reads, from a stream that knows its size and from one that does not.
TEST(ReadEosStreamAll, ReadsEverythingFromTheStart) {
  const Bytes data = MakeData(200000, 3);
  StreamPtr plain = MemoryHolding(data);
  EosDeflateStreamParams params{MemoryHolding({}).release(), 0};
  StreamPtr packed = Create(EOS_KIND_DEFLATE, &params, EOS_MODE_WRITE);
  ASSERT_TRUE(WriteAll(*packed, data));
  // Closing finishes the compressed data. The same object is then opened for reading in the loop.
  ASSERT_EQ(packed->Close(), EOS_OK);
  for (IEosStream* stream : {plain.get(), packed.get()}) {
    ASSERT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
    // Moves the position forward first. The whole-stream read must still return all 200000 bytes
    // and not the 199000 that are left.
    Bytes skipped(1000);
    int64_t got = 0;
    ASSERT_EQ(stream->Read(skipped.data(), 1000, got), EOS_OK);
    uint8_t* buffer = nullptr;
    int64_t size = -1;
    ASSERT_EQ(ReadEosStreamAll(stream, &buffer, &size), EOS_OK) << stream->GetKind();
    // Fatal on purpose: the comparison below reads data.size() bytes from the buffer and would run
    // past a shorter one.
    ASSERT_EQ(size, int64_t(data.size()));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer));
    // One zero byte follows the data and is not counted in the size. The buffer belongs to the
    // caller, who frees it with delete[].
    EXPECT_EQ(buffer[size], 0);
    delete[] buffer;
  }
}

TEST(ReadEosStreamAll, ReportsFailures) {
  // Both outputs start with stale values. After a failure they must read null and 0, so that a
  // caller who frees the buffer anyway does no harm.
  uint8_t* buffer = reinterpret_cast<uint8_t*>(0x1);
  int64_t size = 5;
  EXPECT_EQ(ReadEosStreamAll(nullptr, &buffer, &size), EOS_E_INVALID_INPUT);
  StreamPtr closed = MemoryHolding(MakeData(10));
  EXPECT_EQ(ReadEosStreamAll(closed.get(), &buffer, &size), EOS_E_NOT_OPEN);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 0);
  Bytes truncated(3000, 0x41);
  // 0x78 0x01 is again a valid zlib header. 0x41 then announces a stored block, whose length
  // 0x4141 must be followed by its complement but is followed by 0x4141 again.
  truncated[0] = 0x78;
  truncated[1] = 0x01;
  EosDeflateStreamParams params{MemoryHolding(truncated).release(), 0};
  StreamPtr corrupt = Create(EOS_KIND_DEFLATE, &params, EOS_MODE_READ);
  EXPECT_NE(ReadEosStreamAll(corrupt.get(), &buffer, &size), EOS_OK);
  EXPECT_EQ(buffer, nullptr);
}

} // namespace
