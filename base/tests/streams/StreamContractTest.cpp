// One table of stream-contract cases, run against every kind the factory makes.
#include "StreamTestSupport.h"

#include <functional>

using namespace streamtest;

namespace {

// Its length is passed by hand as 16 in the ADM row, so a key of another length needs a change
// there too.
const uint8_t kContractKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// What a kind makes of the common contract where the classes differ.
struct KindCase {
  const char* name;
  int32_t kind;
  bool writable;          // opens in modes 2 and 3
  bool readWrite;         // opens in modes 4 and 5
  bool seeksFromEnd;      // Seek(x, 2) while reading
  bool sizeBeforeEnd;     // GetSize while reading, before the end is reached
  int32_t readNullCode;   // Read with a null buffer
  int32_t readNegativeCode;
  int32_t writeNullCode;  // Write with null data
  bool flushChecksState;  // Flush refuses closed and read-only streams
  // A closed stream that reads `content` after Open(1) and, when writable,
  // starts empty after Open(2).
  std::function<StreamPtr(TempDir&, std::vector<Bytes>&, const Bytes& content)> make;
};

// Found by GoogleTest through the type's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Writes `content` through a fresh decorator over memory and returns it closed.
StreamPtr EncodedWith(int32_t kind, void* params, const Bytes& content) {
  StreamPtr stream = Create(kind, params, EOS_MODE_WRITE);
  EXPECT_TRUE(WriteAll(*stream, content));
  EXPECT_EQ(stream->Close(), EOS_OK);
  return stream;
}

const KindCase kKinds[] = {
    {"File", EOS_KIND_FILE, true, true, true, true, EOS_E_FAIL, EOS_E_FAIL, EOS_E_INVALID_INPUT, true,
     [](TempDir& dir, std::vector<Bytes>&, const Bytes& content) {
       // Gives every stream a file of its own, since a test may make a reader and then a writer
       // while the first is still open.
       static int serial = 0;
       auto path = dir.File("contract" + std::to_string(++serial));
       WriteFile(path, content);
       std::u16string wide = Wide(path);
       EosFileStreamParams params{wide.c_str(), 0};
       return Create(EOS_KIND_FILE, &params);
     }},
    {"Memory", EOS_KIND_MEMORY, true, true, true, true, EOS_E_FAIL, EOS_E_FAIL, EOS_E_FAIL, true,
     [](TempDir&, std::vector<Bytes>& buffers, const Bytes& content) {
       // The stream works directly in this storage. A later emplace_back may move the Bytes
       // objects, but their heap memory stays put, so earlier streams keep valid pointers. The
       // resize must come before data() is taken.
       Bytes& buffer = buffers.emplace_back(content);
       buffer.resize(content.size() + 200000);  // room for the written content too
       EosMemoryStreamParams params{buffer.data(), int64_t(buffer.size()), int64_t(content.size())};
       return Create(EOS_KIND_MEMORY, &params);
     }},
    {"DynamicMemory", EOS_KIND_DYNAMIC_MEMORY, true, true, true, true, EOS_E_INVALID_INPUT, EOS_E_FAIL,
     EOS_E_FAIL, false,
     [](TempDir&, std::vector<Bytes>&, const Bytes& content) { return MemoryHolding(content); }},
    {"Deflate", EOS_KIND_DEFLATE, true, false, false, false, EOS_E_INVALID_INPUT, EOS_E_FAIL, EOS_E_FAIL, true,
     [](TempDir&, std::vector<Bytes>&, const Bytes& content) {
       // release() hands the inner memory stream over, so nothing here may delete it afterwards.
       // The same holds for the ADM and SubStream rows.
       EosDeflateStreamParams params{MemoryHolding({}).release(), 0};
       return EncodedWith(EOS_KIND_DEFLATE, &params, content);
     }},
    {"ADM", EOS_KIND_ADM, true, false, false, true, EOS_E_INVALID_INPUT, EOS_E_FAIL, EOS_E_FAIL, true,
     [](TempDir&, std::vector<Bytes>&, const Bytes& content) {
       EosADMStreamParams params{MemoryHolding({}).release(), kContractKey, 16, u"AES-128-CTR", 1};
       return EncodedWith(EOS_KIND_ADM, &params, content);
     }},
    {"SubStream", EOS_KIND_SUB_STREAM, false, false, true, true, EOS_E_INVALID_INPUT, EOS_E_INVALID_INPUT,
     EOS_E_UNSUPPORTED, true,
     [](TempDir&, std::vector<Bytes>&, const Bytes& content) {
       Bytes framed;
       framed.reserve(7 + content.size() + 5);
       // Seven bytes in front and five behind the content, with different values, so that an
       // offset or length that is off by one lets a foreign byte into the reads.
       framed.insert(framed.end(), 7, 0xEE);
       framed.insert(framed.end(), content.begin(), content.end());
       framed.insert(framed.end(), 5, 0xDD);
       EosSubStreamParams params{MemoryHolding(framed).release(), 7, int64_t(content.size())};
       return Create(EOS_KIND_SUB_STREAM, &params);
     }},
};

class StreamContract : public ::testing::TestWithParam<KindCase> {
protected:
  // Spans two full windows and a part of a third.
  const Bytes m_content = MakeData(150001);

  // Streams made here may use the fixture's directory and buffers. Tests hold them in locals,
  // which are destroyed before the fixture.
  StreamPtr Make(const Bytes& content) { return GetParam().make(m_dir, m_buffers, content); }
  StreamPtr Make() { return Make(m_content); }
  StreamPtr OpenReader() {
    StreamPtr stream = Make();
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
    return stream;
  }
  StreamPtr OpenWriter() {
    StreamPtr stream = Make(Bytes{});
    EXPECT_EQ(stream->Open(EOS_MODE_WRITE), EOS_OK);
    return stream;
  }

  TempDir m_dir;
  std::vector<Bytes> m_buffers;
};

TEST_P(StreamContract, MadeClosedAndOfItsKind) {
  StreamPtr stream = Make();
  EXPECT_FALSE(stream->IsOpen());
  // A decorator reports its own kind, not that of the memory stream inside it.
  EXPECT_EQ(stream->GetKind(), GetParam().kind);
  EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_READ);
}

TEST_P(StreamContract, ReadsContentInPieces) {
  StreamPtr stream = OpenReader();
  EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_READ);
  EXPECT_EQ(stream->Tell(), 0);
  EXPECT_FALSE(stream->IsEOF());
  EXPECT_EQ(ReadRest(*stream), m_content);
  EXPECT_TRUE(stream->IsEOF());
  EXPECT_EQ(stream->Tell(), int64_t(m_content.size()));
  // Asked after the end has been reached, because the deflate kind does not know its size earlier.
  EXPECT_EQ(stream->GetSize(), int64_t(m_content.size()));
}

TEST_P(StreamContract, ShortReadAtEndThenNothing) {
  StreamPtr stream = OpenReader();
  Bytes buffer(m_content.size() + 100);
  int64_t got = 0;
  ASSERT_EQ(stream->Read(buffer.data(), int64_t(buffer.size()), got), EOS_OK);
  EXPECT_EQ(got, int64_t(m_content.size()));
  EXPECT_TRUE(std::equal(m_content.begin(), m_content.end(), buffer.begin()));
  // Reading at the end is not an error: the call succeeds with a count of 0.
  ASSERT_EQ(stream->Read(buffer.data(), 10, got), EOS_OK);
  EXPECT_EQ(got, 0);
}

TEST_P(StreamContract, ReadByteAtEndKeepsPosition) {
  StreamPtr stream = OpenReader();
  ReadRest(*stream);
  int32_t byte = 0;
  EXPECT_EQ(stream->ReadByte(byte), EOS_OK);
  EXPECT_EQ(byte, -1);
  EXPECT_EQ(stream->Tell(), int64_t(m_content.size()));
  EXPECT_EQ(stream->PeekByte(byte), EOS_OK);
  EXPECT_EQ(byte, -1);
}

// Byte 0 is peeked and then read, byte 1 skipped and byte 2 read, which leaves the position at 3.
// The peek itself must not move it.
TEST_P(StreamContract, PeekLooksAndReadByteAdvances) {
  StreamPtr stream = OpenReader();
  int32_t byte = -1;
  EXPECT_EQ(stream->PeekByte(byte), EOS_OK);
  EXPECT_EQ(byte, m_content[0]);
  EXPECT_EQ(stream->Tell(), 0);
  EXPECT_EQ(stream->ReadByte(byte), EOS_OK);
  EXPECT_EQ(byte, m_content[0]);
  EXPECT_EQ(stream->SkipByte(), EOS_OK);
  EXPECT_EQ(stream->ReadByte(byte), EOS_OK);
  EXPECT_EQ(byte, m_content[2]);
  EXPECT_EQ(stream->Tell(), 3);
}

TEST_P(StreamContract, ClosedStreamRefusesWork) {
  StreamPtr stream = Make();
  uint8_t buffer[4] = {};
  // Starts at a value other than 0, so the check below proves that a refused read resets the
  // count.
  int64_t got = 99;
  int32_t byte = 0;
  EXPECT_EQ(stream->Read(buffer, 4, got), EOS_E_NOT_OPEN);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(stream->PeekByte(byte), EOS_E_NOT_OPEN);
  EXPECT_EQ(stream->Seek(0, EOS_SEEK_BEGIN), EOS_E_NOT_OPEN);
  EXPECT_EQ(stream->Tell(), -1);
  EXPECT_TRUE(stream->IsEOF());
  EXPECT_EQ(stream->Close(), EOS_OK);
  // A kind that cannot write at all says so even when closed; for the others the closed state
  // decides.
  int32_t writeCode = GetParam().writable ? EOS_E_NOT_OPEN : EOS_E_UNSUPPORTED;
  EXPECT_EQ(stream->Write(buffer, 4), writeCode);
  if (GetParam().flushChecksState) {
    EXPECT_EQ(stream->Flush(), writeCode);
  }
  EXPECT_EQ(stream->Truncate(), writeCode);
}

TEST_P(StreamContract, OpenModesOutsideTheClassCloseAndRefuse) {
  StreamPtr stream = OpenReader();
  // A refused mode still closes the stream, which was open for reading until then.
  EXPECT_EQ(stream->Open(6), EOS_E_BAD_MODE);
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_EQ(stream->Open(-1), EOS_E_BAD_MODE);
  for (int32_t mode : {EOS_MODE_READ_WRITE, EOS_MODE_CREATE_RW}) {
    // Reopened in each round, so the refusal is tested on an open stream and has to close it.
    ASSERT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
    EXPECT_EQ(stream->Open(mode), GetParam().readWrite ? EOS_OK : EOS_E_BAD_MODE) << mode;
    EXPECT_EQ(stream->IsOpen(), GetParam().readWrite);
  }
  if (!GetParam().writable) {
    EXPECT_EQ(stream->Open(EOS_MODE_WRITE), EOS_E_BAD_MODE);
  }
  ASSERT_EQ(stream->Open(EOS_MODE_CLOSE), EOS_OK);
  EXPECT_FALSE(stream->IsOpen());
}

TEST_P(StreamContract, ReadOnlyRefusesWriting) {
  StreamPtr stream = OpenReader();
  uint8_t byte = 1;
  int32_t expected = GetParam().writable ? EOS_E_NOT_WRITABLE : EOS_E_UNSUPPORTED;
  EXPECT_EQ(stream->Write(&byte, 1), expected);
  if (GetParam().flushChecksState) {
    EXPECT_EQ(stream->Flush(), expected);
  }
  EXPECT_EQ(stream->SetSize(1), expected);
  // The refused calls must have changed neither the content nor the position, which is still at
  // the start.
  EXPECT_EQ(ReadRest(*stream), m_content);
}

TEST_P(StreamContract, WriteOnlyRefusesReading) {
  if (!GetParam().writable) {
    GTEST_SKIP() << "read-only kind";
  }
  StreamPtr stream = OpenWriter();
  EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_WRITE);
  uint8_t buffer[4];
  int64_t got = 0;
  int32_t byte = 0;
  EXPECT_EQ(stream->Read(buffer, 4, got), EOS_E_NOT_READABLE);
  EXPECT_EQ(stream->PeekByte(byte), EOS_E_NOT_READABLE);
}

TEST_P(StreamContract, BadArgumentsGiveTheKindsCodes) {
  // Open for reading, so the codes below come from the arguments and not from a closed stream.
  StreamPtr stream = OpenReader();
  uint8_t buffer[4];
  int64_t got = 0;
  EXPECT_EQ(stream->Read(nullptr, 4, got), GetParam().readNullCode);
  EXPECT_EQ(stream->Read(buffer, -1, got), GetParam().readNegativeCode);
  EXPECT_EQ(stream->Seek(0, 9), EOS_E_INVALID_INPUT);
  if (GetParam().writable) {
    stream = OpenWriter();
    EXPECT_EQ(stream->Write(nullptr, 4), GetParam().writeNullCode);
  }
}

TEST_P(StreamContract, WrittenContentReadsBack) {
  if (!GetParam().writable) {
    GTEST_SKIP() << "read-only kind";
  }
  StreamPtr stream = OpenWriter();
  EXPECT_EQ(stream->GetSize(), 0);
  // Pieces of 4099 bytes do not divide a 65536-byte window, so writes cross window ends at
  // changing places. 36 full pieces leave a last one of 2437.
  ASSERT_TRUE(WriteAll(*stream, m_content, 4099));
  EXPECT_EQ(stream->Tell(), int64_t(m_content.size()));
  EXPECT_EQ(stream->GetSize(), int64_t(m_content.size()));
  // While writing, a position at the end of the content counts as the end.
  EXPECT_TRUE(stream->IsEOF());
  ASSERT_EQ(stream->Close(), EOS_OK);
  EXPECT_EQ(ContentOf(*stream), m_content);
}

TEST_P(StreamContract, ZeroLengthOperations) {
  if (GetParam().writable) {
    StreamPtr stream = OpenWriter();
    uint8_t byte = 0;
    EXPECT_EQ(stream->Write(&byte, 0), EOS_OK);
    EXPECT_EQ(stream->Tell(), 0);
    // Closing without any data must still leave something that opens and reads as empty, which for
    // the decorators includes whatever they store around the content.
    ASSERT_EQ(stream->Close(), EOS_OK);
    ASSERT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
    EXPECT_TRUE(stream->IsEOF());
    EXPECT_EQ(ReadRest(*stream), Bytes{});
    EXPECT_EQ(stream->GetSize(), 0);
  }
  StreamPtr reader = OpenReader();
  uint8_t buffer[1];
  int64_t got = 5;
  EXPECT_EQ(reader->Read(buffer, 0, got), EOS_OK);
  EXPECT_EQ(got, 0);
  EXPECT_EQ(reader->Tell(), 0);
}

TEST_P(StreamContract, EmptyContentReadsAsEmpty) {
  StreamPtr stream = Make(Bytes{});
  ASSERT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
  // The end must be known before the first read, even for a kind that has to decode to find it.
  EXPECT_TRUE(stream->IsEOF());
  int32_t byte = 0;
  EXPECT_EQ(stream->ReadByte(byte), EOS_OK);
  EXPECT_EQ(byte, -1);
  EXPECT_EQ(ReadRest(*stream), Bytes{});
  EXPECT_EQ(stream->GetSize(), 0);
}

TEST_P(StreamContract, SeeksInsideAndRefusesBeyond) {
  StreamPtr stream = OpenReader();
  const int64_t size = int64_t(m_content.size());
  if (!GetParam().sizeBeforeEnd) {
    // The size is unknown until the data has been read through; the same call at the end of this
    // test gives the real value.
    EXPECT_EQ(stream->GetSize(), -1);
  }
  // Forward across windows, back to an earlier place, then relative.
  for (int64_t target : {int64_t(70000), int64_t(3), int64_t(140000)}) {
    // 70000 lies in the second window, 3 back in the first, and 140000 past the second window's
    // end at 131072. A stream without random access has to start over for the step back.
    ASSERT_EQ(stream->Seek(target, EOS_SEEK_BEGIN), EOS_OK) << target;
    EXPECT_EQ(stream->Tell(), target);
    int32_t byte = -1;
    ASSERT_EQ(stream->ReadByte(byte), EOS_OK);
    EXPECT_EQ(byte, m_content[size_t(target)]) << target;
  }
  // ReadByte left the position at 140001, so 41 back is 139960.
  ASSERT_EQ(stream->Seek(-41, EOS_SEEK_CURRENT), EOS_OK);
  EXPECT_EQ(stream->Tell(), 140000 - 40);
  EXPECT_EQ(stream->Seek(-1, EOS_SEEK_BEGIN), EOS_E_FAIL);
  if (GetParam().seeksFromEnd) {
    EXPECT_EQ(stream->Seek(1, EOS_SEEK_END), EOS_E_FAIL);
    EXPECT_EQ(stream->Seek(size + 1, EOS_SEEK_BEGIN), EOS_E_FAIL);
    ASSERT_EQ(stream->Seek(-10, EOS_SEEK_END), EOS_OK);
    EXPECT_EQ(stream->Tell(), size - 10);
  } else {
    EXPECT_EQ(stream->Seek(0, EOS_SEEK_END), EOS_E_UNSUPPORTED);
    // Reading forward past the end to get there fails.
    EXPECT_EQ(stream->Seek(size + 1, EOS_SEEK_BEGIN), EOS_E_FAIL);
    // The failed seek may have read up to the end, so this can be a move backwards.
    ASSERT_EQ(stream->Seek(size - 10, EOS_SEEK_BEGIN), EOS_OK);
  }
  EXPECT_EQ(ReadRest(*stream), Bytes(m_content.end() - 10, m_content.end()));
  EXPECT_EQ(stream->GetSize(), size);
}

TEST_P(StreamContract, RewindReadsAgain) {
  StreamPtr stream = OpenReader();
  ReadRest(*stream);
  ASSERT_EQ(stream->Rewind(), EOS_OK);
  EXPECT_EQ(stream->Tell(), 0);
  EXPECT_EQ(ReadRest(*stream, 65536), m_content);
}

TEST_P(StreamContract, CloneIsClosedAndReadsIndependently) {
  StreamPtr stream = OpenReader();
  // Moves the original off the start, so a clone that took over its position, or shared it, would
  // be noticed.
  ASSERT_EQ(stream->Seek(1000, EOS_SEEK_BEGIN), EOS_OK);
  StreamPtr clone(stream->Clone());
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetKind(), GetParam().kind);
  EXPECT_FALSE(clone->IsOpen());
  ASSERT_EQ(clone->Open(EOS_MODE_READ), EOS_OK);
  EXPECT_EQ(ReadRest(*clone), m_content);
  // Reading the clone to its end must not move the original. A decorator therefore needs a copy of
  // its inner stream, not the same one.
  EXPECT_EQ(stream->Tell(), 1000);
  EXPECT_EQ(ReadRest(*stream), Bytes(m_content.begin() + 1000, m_content.end()));
  // The clone outlives its original.
  stream.reset();
  ASSERT_EQ(clone->Rewind(), EOS_OK);
  EXPECT_EQ(ReadRest(*clone), m_content);
}

TEST_P(StreamContract, AccessChangesOnlyFromReadWrite) {
  StreamPtr stream = OpenReader();
  // Asking for the access the stream already has is accepted; widening or swapping it is not.
  EXPECT_EQ(stream->SetAccess(EOS_ACCESS_READ), EOS_OK);
  EXPECT_EQ(stream->SetAccess(EOS_ACCESS_READ_WRITE), EOS_E_FAIL);
  EXPECT_EQ(stream->SetAccess(EOS_ACCESS_WRITE), EOS_E_FAIL);
  EXPECT_EQ(stream->SetAccess(7), EOS_E_FAIL);
  EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_READ);
  if (GetParam().readWrite) {
    ASSERT_EQ(stream->Open(EOS_MODE_READ_WRITE), EOS_OK);
    EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_READ_WRITE);
    // Narrowing from read-write is allowed and takes effect at once, so the read below is refused
    // without a reopen.
    EXPECT_EQ(stream->SetAccess(EOS_ACCESS_WRITE), EOS_OK);
    EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_WRITE);
    int64_t got = 0;
    uint8_t byte;
    EXPECT_EQ(stream->Read(&byte, 1, got), EOS_E_NOT_READABLE);
  }
}

TEST_P(StreamContract, DiscardFreesTheStream) {
  StreamPtr stream = OpenReader();
  stream.release()->Discard();  // the sanitizer build reports a leak or a double free
}

INSTANTIATE_TEST_SUITE_P(AllKinds, StreamContract, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

} // namespace
