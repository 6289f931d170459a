// Seekable read-write streams checked against a plain byte vector under long
// random runs of writes, reads, seeks and size changes.
#include "StreamTestSupport.h"

#include <random>

using namespace streamtest;

namespace {

struct SeekableCase {
  const char* name;
  int32_t kind;
};

class RandomAccessModel : public ::testing::TestWithParam<SeekableCase> {
protected:
  // Returns a closed, empty stream of the kind under test. The name and the buffer are members
  // because the params point into them, and the memory stream works in that buffer for as long as
  // it lives.
  StreamPtr MakeEmpty() {
    switch (GetParam().kind) {
    case EOS_KIND_FILE: {
      m_path = Wide(m_dir.File("model"));
      EosFileStreamParams params{m_path.c_str(), 0};
      return Create(EOS_KIND_FILE, &params);
    }
    case EOS_KIND_MEMORY: {
      m_buffer.assign(kCapacity, 0);
      EosMemoryStreamParams params{m_buffer.data(), kCapacity, 0};
      return Create(EOS_KIND_MEMORY, &params);
    }
    default:
      return Create(EOS_KIND_DYNAMIC_MEMORY, nullptr);
    }
  }
  // The fixed-buffer stream cannot grow beyond this, so writes and sizes are capped for all three
  // kinds.
  static constexpr int64_t kCapacity = 600000;
  TempDir m_dir;
  std::u16string m_path;
  Bytes m_buffer;
};

TEST_P(RandomAccessModel, AgreesWithAVector) {
  StreamPtr stream = MakeEmpty();
  ASSERT_EQ(stream->Open(EOS_MODE_CREATE_RW), EOS_OK);
  Bytes model;
  int64_t position = 0;
  // A fixed seed, so a failing step can be repeated.
  std::mt19937 random(20240611);
  auto pick = [&random](int64_t limit) { return std::uniform_int_distribution<int64_t>(0, limit)(random); };
  // Piece lengths around the 64 KB window and block sizes.
  const int64_t lengths[] = {1, 7, 1023, 1024, 1025, 4096, 65535, 65536, 65537, 100000};
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    // Both bounds of pick are included, so writes take two of six draws and the others one each.
    switch (pick(5)) {
    case 0:
    case 1: {
      // At full capacity this becomes 0, and a write of nothing must succeed as well.
      int64_t n = std::min(lengths[pick(std::size(lengths) - 1)], kCapacity - position);
      Bytes piece = MakeData(size_t(n), uint32_t(step));
      ASSERT_EQ(stream->Write(piece.data(), n), EOS_OK);
      if (position + n > int64_t(model.size()))
        model.resize(size_t(position + n));
      std::copy(piece.begin(), piece.end(), model.begin() + position);
      position += n;
      break;
    }
    case 2: {
      int64_t n = lengths[pick(std::size(lengths) - 1)];
      Bytes buffer(static_cast<size_t>(n));
      int64_t got = -1;
      ASSERT_EQ(stream->Read(buffer.data(), n, got), EOS_OK);
      // At the end this is 0: the read still succeeds and reports no bytes.
      int64_t expected = std::min<int64_t>(n, int64_t(model.size()) - position);
      ASSERT_EQ(got, expected);
      ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + got, model.begin() + position));
      position += got;
      break;
    }
    case 3: {
      // Reaches up to 10 past the end. A refused seek must leave the position alone, which the
      // Tell check after the switch confirms.
      int64_t target = pick(int64_t(model.size()) + 10);
      int32_t code = stream->Seek(target, EOS_SEEK_BEGIN);
      ASSERT_EQ(code, target <= int64_t(model.size()) ? EOS_OK : EOS_E_FAIL);
      if (code == EOS_OK)
        position = target;
      break;
    }
    case 4: {
      int64_t size = std::min<int64_t>(pick(int64_t(model.size()) + 70000), kCapacity);
      ASSERT_EQ(stream->SetSize(size), EOS_OK);
      // Bytes gained by growing must be zero, even where an earlier, longer content left data
      // before it was cut.
      model.resize(size_t(size), 0);
      position = std::min<int64_t>(position, size);
      break;
    }
    case 5: {
      int32_t byte = 0;
      ASSERT_EQ(stream->PeekByte(byte), EOS_OK);
      // At the end the peek succeeds and gives -1, a value no byte can have.
      ASSERT_EQ(byte, position < int64_t(model.size()) ? model[size_t(position)] : -1);
      ASSERT_EQ(stream->Flush(), EOS_OK);
      break;
    }
    }
    // Compared after every step, so a wrong position or size is reported at the step that caused
    // it.
    ASSERT_EQ(stream->Tell(), position);
    ASSERT_EQ(stream->GetSize(), int64_t(model.size()));
  }
  ASSERT_EQ(stream->Close(), EOS_OK);
  EXPECT_EQ(ContentOf(*stream), model);
  if (GetParam().kind == EOS_KIND_FILE) {
    // The file is also read without the stream, so an error that its writing and reading share
    // cannot hide.
    EXPECT_EQ(ReadFile(m_dir.File("model")), model);
  }
}

const SeekableCase kSeekable[] = {
    {"File", EOS_KIND_FILE},
    {"Memory", EOS_KIND_MEMORY},
    {"DynamicMemory", EOS_KIND_DYNAMIC_MEMORY},
};

INSTANTIATE_TEST_SUITE_P(Seekable, RandomAccessModel, ::testing::ValuesIn(kSeekable),
                         [](const ::testing::TestParamInfo<SeekableCase>& info) { return info.param.name; });

} // namespace
