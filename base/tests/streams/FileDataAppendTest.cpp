// Appending the data of one file to another inside the kernel
// (AppendEosFileData, CEosFileStream::AppendFrom): what the windows hold
// reaches the files first, the target goes on at the copy's end, and pairs
// the kernel cannot copy between are copied all the same or refused untouched.
#include "StreamTestSupport.h"

#include <base/EosFileStream.h>

using namespace streamtest;

namespace {

class FileDataAppendTest : public ::testing::Test {
protected:
  StreamPtr File(const std::string& name, int32_t mode) {
    std::u16string wide = Wide(m_dir.File(name));
    EosFileStreamParams params{wide.c_str(), 1};
    return Create(EOS_KIND_FILE, &params, mode);
  }
  // A read-only window [offset, offset + length) over the file `name`, open.
  StreamPtr Window(const std::string& name, int64_t offset, int64_t length) {
    EosSubStreamParams params{File(name, EOS_MODE_CLOSE).release(), offset, length};
    return Create(EOS_KIND_SUB_STREAM, &params, EOS_MODE_READ);
  }
  TempDir m_dir;
};

TEST_F(FileDataAppendTest, WindowGoesAfterUnwrittenBytesAndWritesGoOnAfterIt) {
  // Larger than a window and starting off a block boundary.
  const Bytes data = MakeData(200001, 3);
  WriteFile(m_dir.File("source"), data);
  StreamPtr target = File("target", EOS_MODE_CREATE_RW);
  ASSERT_EQ(target->Write("head", 4), EOS_OK);  // still in the stream's window
  StreamPtr window = Window("source", 4097, 150000);
  ASSERT_EQ(AppendEosFileData(target.get(), window.get()), EOS_OK);
  EXPECT_EQ(target->GetSize(), 4 + 150000);
  EXPECT_EQ(target->Tell(), 4 + 150000);
  ASSERT_EQ(target->Write("tail", 4), EOS_OK);
  ASSERT_EQ(target->Close(), EOS_OK);
  Bytes expected = {'h', 'e', 'a', 'd'};
  expected.insert(expected.end(), data.begin() + 4097, data.begin() + 4097 + 150000);
  expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
  EXPECT_EQ(ReadFile(m_dir.File("target")), expected);
}

TEST_F(FileDataAppendTest, SourceBytesStillInItsWindowAreCopied) {
  StreamPtr source = File("source", EOS_MODE_CREATE_RW);
  const Bytes data = MakeData(70000, 4);
  ASSERT_TRUE(WriteAll(*source, data));  // the last bytes are in its window only
  StreamPtr target = File("target", EOS_MODE_WRITE);
  ASSERT_EQ(AppendEosFileData(target.get(), source.get()), EOS_OK);
  ASSERT_EQ(target->Close(), EOS_OK);
  EXPECT_EQ(ReadFile(m_dir.File("target")), data);
}

TEST_F(FileDataAppendTest, AppendingHandleIsServedThroughTheBuffer) {
  // The kernel copies into no file opened for appending: the copy takes the
  // buffered way and the hidden old content stays in front.
  const Bytes old = MakeData(1000, 5), data = MakeData(100000, 6);
  WriteFile(m_dir.File("log"), old);
  WriteFile(m_dir.File("source"), data);
  StreamPtr target = File("log", EOS_MODE_APPEND);
  StreamPtr source = File("source", EOS_MODE_READ);
  ASSERT_EQ(AppendEosFileData(target.get(), source.get()), EOS_OK);
  EXPECT_EQ(target->GetSize(), 100000);
  ASSERT_EQ(target->Write("!", 1), EOS_OK);
  ASSERT_EQ(target->Close(), EOS_OK);
  Bytes expected = old;
  expected.insert(expected.end(), data.begin(), data.end());
  expected.push_back('!');
  EXPECT_EQ(ReadFile(m_dir.File("log")), expected);
}

TEST_F(FileDataAppendTest, OtherPairsAndBadWindowsLeaveTheTargetAsItWas) {
  const Bytes data = MakeData(5000, 7);
  WriteFile(m_dir.File("source"), data);
  StreamPtr target = File("target", EOS_MODE_WRITE);
  ASSERT_EQ(target->Write("head", 4), EOS_OK);
  StreamPtr memory = MemoryHolding(data);
  ASSERT_EQ(memory->Open(EOS_MODE_READ), EOS_OK);
  StreamPtr file = File("source", EOS_MODE_READ);
  StreamPtr closed = File("source", EOS_MODE_CLOSE);
  // A window reaching past the file's end.
  StreamPtr beyond = Window("source", 4000, 2000);
  EXPECT_EQ(AppendEosFileData(target.get(), memory.get()), EOS_E_UNSUPPORTED);
  EXPECT_EQ(AppendEosFileData(memory.get(), file.get()), EOS_E_UNSUPPORTED);
  EXPECT_EQ(AppendEosFileData(target.get(), closed.get()), EOS_E_UNSUPPORTED);
  EXPECT_EQ(AppendEosFileData(file.get(), file.get()), EOS_E_NOT_WRITABLE);
  EXPECT_EQ(AppendEosFileData(target.get(), nullptr), EOS_E_INVALID_INPUT);
  ASSERT_TRUE(beyond);
  EXPECT_EQ(AppendEosFileData(target.get(), beyond.get()), EOS_E_INVALID_INPUT);
  EXPECT_EQ(target->GetSize(), 4);
  ASSERT_EQ(target->Close(), EOS_OK);
  EXPECT_EQ(ReadFile(m_dir.File("target")), Bytes({'h', 'e', 'a', 'd'}));
}

} // namespace
