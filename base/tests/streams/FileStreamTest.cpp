// What is particular to the file stream and its open-file table.
#include "StreamTestSupport.h"

#include <base/EosFileStream.h>

using namespace streamtest;

namespace {

// One step of a scripted run over a stream and its model of the file.
struct Step {
  int64_t at;     // seek here first
  int64_t write;  // bytes to write, or 0 to read `read` bytes
  int64_t read;
};

// Runs the steps: writes go into the stream and the model alike, reads
// are checked against the model; each step's size too when `sizes`.
void RunSteps(IEosStream& stream, Bytes& model, const std::vector<Step>& steps, uint32_t& seed, const char* name,
              bool sizes) {
  for (const Step& step : steps) {
    // A seek past the end is refused and would stop the run here, so a step's offset may not
    // exceed the size the model has by then.
    ASSERT_EQ(stream.Seek(step.at, EOS_SEEK_BEGIN), EOS_OK) << name;
    if (step.write > 0) {
      // The seed moves on with each write, so stale bytes of an earlier write show up as a
      // mismatch with the model.
      const Bytes data = MakeData(size_t(step.write), seed++);
      ASSERT_EQ(stream.Write(data.data(), step.write), EOS_OK) << name;
      // Grows the model only when the write ends past it: 70000 bytes at 900 take a model of 1000
      // to 70900, while a write inside leaves its size alone.
      if (model.size() < size_t(step.at + step.write))
        model.resize(size_t(step.at + step.write));
      std::copy(data.begin(), data.end(), model.begin() + step.at);
      EXPECT_EQ(stream.Tell(), step.at + step.write) << name;
    } else {
      Bytes got(size_t(step.read));
      int64_t count = 0;
      ASSERT_EQ(stream.Read(got.data(), step.read, count), EOS_OK) << name;
      // The count must match in full before the comparison, since the model has to hold step.read
      // bytes from step.at on. A step therefore may not ask for more than is there.
      ASSERT_EQ(count, step.read) << name;
      EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin() + step.at)) << name << " at " << step.at;
    }
    // With sizes false, GetSize is not called during the run, so nothing but seeks, reads, writes
    // and Tell comes between two patches.
    if (sizes) {
      EXPECT_EQ(stream.GetSize(), int64_t(model.size())) << name;
    }
  }
}

class FileStreamTest : public ::testing::Test {
protected:
  // The params carry a bare pointer to the name, so the name is kept in a member rather than a
  // temporary. Each call overwrites that member, and tests that hold two streams at once rely on
  // the first one no longer needing it. The default mode leaves the stream closed, for the test to
  // open.
  StreamPtr File(const std::string& name, bool share = false, int32_t mode = EOS_MODE_CLOSE) {
    m_wide = Wide(m_dir.File(name));
    EosFileStreamParams params{m_wide.c_str(), uint8_t(share)};
    return Create(EOS_KIND_FILE, &params, mode);
  }
  // Calls the factory itself, because here the code it returns is the result under test.
  int32_t TryOpen(const std::string& name, int32_t mode, bool share = false) {
    m_wide = Wide(m_dir.File(name));
    EosFileStreamParams params{m_wide.c_str(), uint8_t(share)};
    IEosStream* stream = nullptr;
    int32_t code = CreateEosStream(EOS_KIND_FILE, &params, mode, &stream);
    m_kept.emplace_back(stream);
    return code;
  }
  TempDir m_dir;
  std::u16string m_wide;
  // Declared last and so destroyed first: streams left open by TryOpen go before the name and the
  // directory they were opened in.
  std::vector<StreamPtr> m_kept;
};

TEST_F(FileStreamTest, MissingFileOpensOnlyForWritingModes) {
  struct Case {
    int32_t mode;
    int32_t code;
  } cases[] = {{EOS_MODE_READ, EOS_E_FILE_OPEN}, {EOS_MODE_READ_WRITE, EOS_E_FILE_OPEN},
               {EOS_MODE_WRITE, EOS_OK},         {EOS_MODE_CREATE_RW, EOS_OK},
               {EOS_MODE_APPEND, EOS_OK}};
  for (const Case& c : cases) {
    // A file name for each mode, so that a file created by one case is not found by the next.
    std::string name = "missing" + std::to_string(c.mode);
    EXPECT_EQ(TryOpen(name, c.mode), c.code) << c.mode;
    // A refused open must not leave a file behind, and an accepted one must have created it
    // already, before a byte is written.
    EXPECT_EQ(std::filesystem::exists(m_dir.File(name)), c.code == EOS_OK) << c.mode;
  }
  StreamPtr stream = File("missing1");
  // Making a closed stream on a missing file succeeds; the failure comes from Open, which leaves
  // the stream closed and its size at -1.
  EXPECT_EQ(stream->Open(EOS_MODE_READ), EOS_E_FILE_OPEN);
  EXPECT_FALSE(stream->IsOpen());
  EXPECT_EQ(stream->GetSize(), -1);
}

// In append mode size and position count from the old end: both are 0 although the file holds 1000
// bytes, and 10 after ten bytes are written. Opened for reading, the same file measures 1010.
TEST_F(FileStreamTest, AppendWritesAtTheOldEnd) {
  const Bytes old = MakeData(1000, 1);
  WriteFile(m_dir.File("log"), old);
  StreamPtr stream = File("log", false, EOS_MODE_APPEND);
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_EQ(stream->Tell(), 0);
  ASSERT_EQ(stream->Write("0123456789", 10), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 10);
  // Open is called without a Close before it, so reopening itself has to bring the ten appended
  // bytes into the file.
  ASSERT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 1010);
  Bytes expected = old;
  expected.insert(expected.end(), {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  EXPECT_EQ(ReadRest(*stream), expected);
}

TEST_F(FileStreamTest, TruncateInAppendModeKeepsTheOldContent) {
  const Bytes old = MakeData(1000, 1);
  WriteFile(m_dir.File("log"), old);
  StreamPtr stream = File("log", false, EOS_MODE_APPEND);
  // 70000 bytes exceed the 64 KB window, so Truncate has to deal with more than data waiting in
  // memory. It must cut back to the old 1000 bytes, not to zero, which leaves 1004 once "tail" is
  // written.
  ASSERT_TRUE(WriteAll(*stream, MakeData(70000, 2)));
  ASSERT_EQ(stream->Truncate(), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 0);
  ASSERT_EQ(stream->Write("tail", 4), EOS_OK);
  ASSERT_EQ(stream->Close(), EOS_OK);
  Bytes expected = old;
  expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
  EXPECT_EQ(ReadFile(m_dir.File("log")), expected);
}

TEST_F(FileStreamTest, TruncateInReadWriteModeEmptiesTheFileAndStaysReadWrite) {
  WriteFile(m_dir.File("data"), MakeData(5000));
  StreamPtr stream = File("data", false, EOS_MODE_READ_WRITE);
  ASSERT_EQ(stream->Truncate(), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 0);
  // Measured on disk while the stream is still open, so the cut may not wait for Close.
  EXPECT_EQ(std::filesystem::file_size(m_dir.File("data")), 0u);
  EXPECT_EQ(stream->GetAccess(), EOS_ACCESS_READ_WRITE);
  ASSERT_EQ(stream->Write("abc", 3), EOS_OK);
  ASSERT_EQ(stream->Rewind(), EOS_OK);
  EXPECT_EQ(ReadRest(*stream), Bytes({'a', 'b', 'c'}));
}

// A shorter size pulls the position along, from 90000 to 70000, while a longer one leaves it at
// 100. The 1000 bytes gained between 70000 and 71000 read as zeros, and the bytes cut off earlier
// must not come back there.
TEST_F(FileStreamTest, SetSizeCutsOrExtendsTheFile) {
  const Bytes data = MakeData(100000);
  WriteFile(m_dir.File("data"), data);
  StreamPtr stream = File("data", false, EOS_MODE_READ_WRITE);
  ASSERT_EQ(stream->Seek(90000, EOS_SEEK_BEGIN), EOS_OK);
  ASSERT_EQ(stream->SetSize(70000), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 70000);
  EXPECT_EQ(stream->Tell(), 70000);
  EXPECT_EQ(std::filesystem::file_size(m_dir.File("data")), 70000u);
  ASSERT_EQ(stream->Seek(100, EOS_SEEK_BEGIN), EOS_OK);
  ASSERT_EQ(stream->SetSize(71000), EOS_OK);
  EXPECT_EQ(stream->Tell(), 100);
  ASSERT_EQ(stream->Close(), EOS_OK);
  Bytes expected(data.begin(), data.begin() + 70000);
  expected.resize(71000, 0);
  EXPECT_EQ(ReadFile(m_dir.File("data")), expected);
}

// Null data and a negative count give the same code here. The other writable kinds in the contract
// table answer null data with EOS_E_FAIL.
TEST_F(FileStreamTest, NullWriteDataIsAnInvalidInput) {
  StreamPtr stream = File("data", false, EOS_MODE_WRITE);
  EXPECT_EQ(stream->Write(nullptr, 5), EOS_E_INVALID_INPUT);
  EXPECT_EQ(stream->Write("x", -1), EOS_E_INVALID_INPUT);
}

// One window holds 65536 bytes, so the last 4464 of the 70000 need another load. Asking for 100000
// is no error: the call succeeds and reports the shorter count.
TEST_F(FileStreamTest, LongReadCrossesWindowsAndStopsAtTheEnd) {
  const Bytes data = MakeData(70000);
  WriteFile(m_dir.File("data"), data);
  StreamPtr stream = File("data", false, EOS_MODE_READ);
  Bytes buffer(100000);
  int64_t got = 0;
  ASSERT_EQ(stream->Read(buffer.data(), 100000, got), EOS_OK);
  EXPECT_EQ(got, 70000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buffer.begin()));
}

// Writes of a window's size or more go straight to the file: window data
// written before them, and window data read before them, must stay right.
TEST_F(FileStreamTest, LargeWritesKeepTheWindowTrue) {
  // A step lists offset, bytes to write, bytes to read. In "large write over read data" the write
  // covers 500 to 100500, so the read at 1000 must not return what the window loaded there before.
  // In "head ahead of the window" 65636 lies exactly one window length after 100, and the last
  // write ends at 150000 + 65536 = 215536, past the initial 200000.
  struct Case {
    const char* name;
    size_t initial;
    std::vector<Step> steps;
  } cases[] = {
      {"small head then large data", 0, {{0, 10, 0}, {10, 200000, 0}, {0, 0, 200010}}},
      {"large write over read data", 300000,
       {{1000, 0, 100}, {500, 100000, 0}, {1000, 0, 70000}, {150000, 10, 0}, {150010, 70000, 0}, {0, 0, 300000}}},
      {"large write past the end", 1000, {{900, 70000, 0}, {70900, 5, 0}, {0, 0, 70905}}},
      {"head ahead of the window", 200000, {{100, 0, 10}, {65636, 20, 0}, {150000, 65536, 0}, {0, 0, 215536}}},
      // The first read after the open loads only a few KB from its offset.
      {"writes across the first read's short window", 100000,
       {{70000, 0, 10}, {72000, 0, 4000}, {70000, 0, 10}, {73000, 3000, 0}, {74090, 10, 0}, {69990, 0, 8000},
        {0, 0, 100000}}},
  };
  uint32_t seed = 10;
  for (const Case& c : cases) {
    Bytes model = MakeData(c.initial, seed++);
    WriteFile(m_dir.File("large"), model);
    StreamPtr stream = File("large", false, EOS_MODE_READ_WRITE);
    // An ASSERT inside RunSteps leaves only that function; this wrapper ends the test as well, so
    // a broken run is not compared any further.
    ASSERT_NO_FATAL_FAILURE(RunSteps(*stream, model, c.steps, seed, c.name, true));
    ASSERT_EQ(stream->Close(), EOS_OK) << c.name;
    // Reads through the stream may be answered from the window, so the file itself is compared
    // once the stream is closed.
    EXPECT_EQ(ReadFile(m_dir.File("large")), model) << c.name;
  }
}

// Small writes inside a window full of read data (the patches of a header
// or an entry) stay in the window until it moves or is flushed; every byte
// reaches the file, and reads between them see them.
TEST_F(FileStreamTest, PatchesInsideAFullWindowReachTheFile) {
  // Offsets are chosen around the edges of patched ranges. In "patches out of order" bytes 16, 20
  // to 23 and 17 to 18 are written, so byte 19 lies between patches and must keep its old value. A
  // window starting at 100 ends with byte 100 + 65536 - 1 = 65635, and the 20 bytes at 65630 then
  // cross that end. The append at 200000 starts exactly at the old size and takes the file to
  // 200070.
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"patches one after another", {{30, 0, 10}, {34, 4, 0}, {38, 4, 0}, {46, 16, 0}, {62, 4, 0}, {30, 0, 40}}},
      {"patches out of order", {{16, 0, 1}, {16, 1, 0}, {20, 4, 0}, {17, 2, 0}, {65000, 8, 0}, {0, 0, 70000}}},
      {"the window's last byte, then across its end",
       {{100, 0, 1}, {65635, 1, 0}, {65630, 20, 0}, {65600, 0, 100}}},
      {"a patch, then a write elsewhere", {{40, 0, 5}, {44, 4, 0}, {150000, 30, 0}, {48, 2, 0}, {0, 0, 200000}}},
      {"a patch, then an append", {{10, 0, 5}, {12, 3, 0}, {200000, 70, 0}, {14, 1, 0}}},
  };
  uint32_t seed = 40;
  for (const Case& c : cases) {
    Bytes model = MakeData(200000, seed++);
    WriteFile(m_dir.File("patched"), model);
    StreamPtr stream = File("patched", false, EOS_MODE_READ_WRITE);
    ASSERT_NO_FATAL_FAILURE(RunSteps(*stream, model, c.steps, seed, c.name, false));
    // The file is compared after Flush with the stream still open, and again after Close, which
    // must not put older window data over it.
    ASSERT_EQ(stream->Flush(), EOS_OK) << c.name;
    EXPECT_EQ(ReadFile(m_dir.File("patched")), model) << c.name << ", flushed";
    ASSERT_EQ(stream->Close(), EOS_OK) << c.name;
    EXPECT_EQ(ReadFile(m_dir.File("patched")), model) << c.name << ", closed";
  }
}

TEST_F(FileStreamTest, DataReachesTheDiskOnFlushAndClose) {
  StreamPtr stream = File("data", false, EOS_MODE_WRITE);
  const Bytes data = MakeData(100000);
  ASSERT_TRUE(WriteAll(*stream, data));
  ASSERT_EQ(stream->Flush(), EOS_OK);
  EXPECT_EQ(ReadFile(m_dir.File("data")), data);
  // The second write is not flushed, so Close has to write it out. It changes five bytes in the
  // middle through a stream that cannot read, and the bytes around them must survive.
  ASSERT_EQ(stream->Seek(10, EOS_SEEK_BEGIN), EOS_OK);
  ASSERT_EQ(stream->Write("HELLO", 5), EOS_OK);
  ASSERT_EQ(stream->Close(), EOS_OK);
  Bytes expected = data;
  std::copy_n("HELLO", 5, expected.begin() + 10);
  EXPECT_EQ(ReadFile(m_dir.File("data")), expected);
}

TEST_F(FileStreamTest, DataWrittenBeforeBecomingReadOnlyIsKept) {
  StreamPtr stream = File("data", false, EOS_MODE_CREATE_RW);
  ASSERT_EQ(stream->Write("kept", 4), EOS_OK);
  // The four bytes may still be waiting in the window when the access changes. Close must write
  // them out even though the stream now counts as read-only.
  ASSERT_EQ(stream->SetAccess(EOS_ACCESS_READ), EOS_OK);
  ASSERT_EQ(stream->Close(), EOS_OK);
  EXPECT_EQ(ReadFile(m_dir.File("data")), Bytes({'k', 'e', 'p', 't'}));
}

TEST_F(FileStreamTest, DiscardDeletesTheFile) {
  StreamPtr stream = File("data", false, EOS_MODE_WRITE);
  ASSERT_EQ(stream->Write("x", 1), EOS_OK);
  // Discard destroys the stream object, so the owning pointer lets go first; otherwise the object
  // would be deleted twice. Unlike Close, it also removes the file.
  stream.release()->Discard();
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("data")));
}

TEST_F(FileStreamTest, WideNamesReachTheDiskAsUtf8) {
  // The name is built as UTF-16 directly, with two characters that take three bytes each in UTF-8
  // and one that takes two.
  m_wide = Wide(m_dir.Path()) + u"/\u6587\u4ef6-\u00e9.bin";
  EosFileStreamParams params{m_wide.c_str(), 0};
  StreamPtr stream = Create(EOS_KIND_FILE, &params, EOS_MODE_WRITE);
  ASSERT_EQ(stream->Write("wide", 4), EOS_OK);
  ASSERT_EQ(stream->Close(), EOS_OK);
  EXPECT_TRUE(std::filesystem::exists(m_dir.Path() / u8"\u6587\u4ef6-\u00e9.bin"));
}

TEST_F(FileStreamTest, BrokenUtf16NameDoesNotOpen) {
  // The escape ends at the 'n', which is not a hex digit, leaving a high surrogate without its
  // partner. Such a name has no UTF-8 form; creation still succeeds and Open reports the failure.
  m_wide = Wide(m_dir.Path()) + u"/bad\xD800name";
  EosFileStreamParams params{m_wide.c_str(), 0};
  StreamPtr stream = Create(EOS_KIND_FILE, &params);
  EXPECT_EQ(stream->Open(EOS_MODE_WRITE), EOS_E_FILE_OPEN);
}

// Sharing: a file opened for writing without the share flag is exclusive.
TEST_F(FileStreamTest, SharingRules) {
  WriteFile(m_dir.File("shared"), MakeData(100));
  struct Case {
    const char* name;
    int32_t firstMode;
    bool firstShare;
    int32_t secondMode;
    bool secondShare;
    int32_t secondCode;
  } cases[] = {
      {"two readers", EOS_MODE_READ, false, EOS_MODE_READ, false, EOS_OK},
      {"writer then reader", EOS_MODE_READ_WRITE, false, EOS_MODE_READ, false, EOS_E_FILE_OPEN},
      {"reader then writer", EOS_MODE_READ, false, EOS_MODE_READ_WRITE, false, EOS_E_FILE_OPEN},
      {"two writers", EOS_MODE_READ_WRITE, false, EOS_MODE_READ_WRITE, false, EOS_E_FILE_OPEN},
      {"two shared writers", EOS_MODE_READ_WRITE, true, EOS_MODE_READ_WRITE, true, EOS_OK},
      {"shared writer then reader", EOS_MODE_READ_WRITE, true, EOS_MODE_READ, false, EOS_OK},
  };
  // Both streams live until the end of the round, so the second open always meets the first one's.
  // The writers use a mode that keeps the content, so the rounds can share one file. As the last
  // row shows, a plain reader is accepted beside a shared writer without setting the flag itself.
  for (const Case& c : cases) {
    StreamPtr first = File("shared", c.firstShare, c.firstMode);
    StreamPtr second = File("shared", c.secondShare);
    EXPECT_EQ(second->Open(c.secondMode), c.secondCode) << c.name;
  }
  // A refused opener in a truncating mode leaves the content alone.
  const Bytes before = ReadFile(m_dir.File("shared"));
  StreamPtr writer = File("shared", false, EOS_MODE_READ_WRITE);
  StreamPtr truncating = File("shared");
  EXPECT_EQ(truncating->Open(EOS_MODE_WRITE), EOS_E_FILE_OPEN);
  EXPECT_EQ(ReadFile(m_dir.File("shared")), before);
}

TEST_F(FileStreamTest, IdleReadHandlesArePooledWhileThePathIsInUse) {
  WriteFile(m_dir.File("pooled"), MakeData(1000));
  const auto path = m_dir.File("pooled");
  StreamPtr keeper = File("pooled", false, EOS_MODE_READ);
  std::vector<StreamPtr> readers;
  for (int i = 0; i < 4; ++i)
    readers.push_back(File("pooled", false, EOS_MODE_READ));
  // The keeper and four readers each hold a handle of their own.
  EXPECT_EQ(OpenDescriptorsOn(path), 5);
  for (StreamPtr& reader : readers)
    reader->Close();
  EXPECT_EQ(OpenDescriptorsOn(path), 4) << "three idle handles stay pooled beside the open one";
  // A new reader takes a pooled handle instead of opening the file again.
  readers[0]->Open(EOS_MODE_READ);
  EXPECT_EQ(OpenDescriptorsOn(path), 4);
  EXPECT_EQ(ReadRest(*readers[0]), ReadFile(path));
  readers[0]->Close();
  // Idle handles last while some stream has the path open. The keeper is the last one, so its
  // close must take the pool with it.
  keeper->Close();
  EXPECT_EQ(OpenDescriptorsOn(path), 0) << "the last close empties the pool";
}

// Both streams need the share flag, or the second writer would be refused. The keeper holds the
// path in use, so a pooled handle would remain after the writer's close and make the count two.
TEST_F(FileStreamTest, WritersAreNeverPooled) {
  const auto path = m_dir.File("written");
  StreamPtr keeper = File("written", true, EOS_MODE_CREATE_RW);
  StreamPtr writer = File("written", true, EOS_MODE_READ_WRITE);
  writer->Close();
  EXPECT_EQ(OpenDescriptorsOn(path), 1);
}

} // namespace
