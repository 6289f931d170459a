// The open-file table under concurrent opens from many threads.
#include "StreamTestSupport.h"

#include <base/EosFileStream.h>

#include <atomic>
#include <thread>

using namespace streamtest;

namespace {

TEST(OpenFileTable, ConcurrentOpensShareAndReleaseHandles) {
  TempDir dir;
  constexpr int kSharedFiles = 3;
  constexpr int kThreads = 8;
  constexpr int kRounds = 60;
  std::vector<Bytes> shared;
  // Filled before the threads start and only read by them, so the name pointers passed to the
  // factory stay valid.
  std::vector<std::u16string> sharedPaths;
  for (int i = 0; i < kSharedFiles; ++i) {
    // 70000, 71000 and 72000 bytes: each is longer than a 64 KB window, and the different lengths
    // expose a handle that belongs to the wrong file.
    shared.push_back(MakeData(size_t(70000 + i * 1000), uint32_t(i)));
    WriteFile(dir.File("shared" + std::to_string(i)), shared.back());
    sharedPaths.push_back(Wide(dir.File("shared" + std::to_string(i))));
  }
  // Workers count their failures instead of asserting, because a fatal assertion would leave only
  // the worker function. The total is checked after the join.
  std::atomic<int> failures{0};
  auto worker = [&](int id) {
    std::u16string own = Wide(dir.File("own" + std::to_string(id)));
    for (int round = 0; round < kRounds; ++round) {
      // Several readers of one shared file at once, closed in turn.
      int which = (id + round) % kSharedFiles;
      std::vector<StreamPtr> readers;
      for (int r = 0; r < 3; ++r) {
        EosFileStreamParams params{sharedPaths[size_t(which)].c_str(), 0};
        IEosStream* stream = nullptr;
        if (CreateEosStream(EOS_KIND_FILE, &params, EOS_MODE_READ, &stream) != EOS_OK) {
          ++failures;
          continue;
        }
        readers.emplace_back(stream);
      }
      for (StreamPtr& reader : readers) {
        // One byte more than the file holds, so the read must also find the end at the right
        // place.
        Bytes buffer(shared[size_t(which)].size() + 1);
        int64_t got = 0;
        if (reader->Read(buffer.data(), int64_t(buffer.size()), got) != EOS_OK ||
            got != int64_t(shared[size_t(which)].size()) ||
            !std::equal(buffer.begin(), buffer.begin() + got, shared[size_t(which)].begin()))
          ++failures;
        // Closes this reader while later ones of the same round may still be open, so its handle
        // can go to the pool while other threads are opening the path.
        reader.reset();
      }
      // A private file written and read back.
      EosFileStreamParams params{own.c_str(), 0};
      IEosStream* stream = nullptr;
      // Rounds stay below 1000, so each thread and round gets a seed of its own.
      Bytes data = MakeData(size_t(1000 + round * 100), uint32_t(id * 1000 + round));
      if (CreateEosStream(EOS_KIND_FILE, &params, EOS_MODE_CREATE_RW, &stream) != EOS_OK) {
        ++failures;
        continue;
      }
      // Closes the file at the end of the round. The next round opens the same path for writing
      // without the share flag and would be refused otherwise.
      StreamPtr writer(stream);
      Bytes back(data.size());
      int64_t got = 0;
      if (writer->Write(data.data(), int64_t(data.size())) != EOS_OK || writer->Rewind() != EOS_OK ||
          writer->Read(back.data(), int64_t(back.size()), got) != EOS_OK || back != data)
        ++failures;
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < kThreads; ++id)
    threads.emplace_back(worker, id);
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
  // The streams are gone after the join, so a handle still open, in use or pooled, was left behind
  // by the table.
  for (int i = 0; i < kSharedFiles; ++i)
    EXPECT_EQ(OpenDescriptorsOn(dir.File("shared" + std::to_string(i))), 0) << "handles leaked";
  for (int id = 0; id < kThreads; ++id)
    EXPECT_EQ(OpenDescriptorsOn(dir.File("own" + std::to_string(id))), 0);
}

TEST(OpenFileTable, AcquireAndReleaseDirectly) {
  TempDir dir;
  WriteFile(dir.File("direct"), MakeData(10));
  CWideString path(Wide(dir.File("direct")).c_str());
  EXPECT_EQ(OpenFileTable_Acquire(CWideString(), EOS_MODE_READ, false), nullptr);
  // 0 and 6 lie just outside the opening modes 1 to 5; both give null although the file exists.
  EXPECT_EQ(OpenFileByMode(path, 0, false), nullptr);
  EXPECT_EQ(OpenFileByMode(path, 6, false), nullptr);
  std::FILE* first = OpenFileTable_Acquire(path, EOS_MODE_READ, false);
  std::FILE* second = OpenFileTable_Acquire(path, EOS_MODE_READ, false);
  ASSERT_TRUE(first && second);
  // The first handle keeps the path in use, so this one is pooled rather than closed and the next
  // Acquire returns the same pointer.
  OpenFileTable_Release(path, second);
  std::FILE* again = OpenFileTable_Acquire(path, EOS_MODE_READ, false);
  EXPECT_EQ(again, second) << "the pooled handle is handed out again";
  OpenFileTable_Release(path, again);
  OpenFileTable_Release(path, first);
  // By now the path has no handles left; releasing null must be tolerated and change nothing.
  OpenFileTable_Release(path, nullptr);
  EXPECT_EQ(OpenDescriptorsOn(dir.File("direct")), 0);
}

} // namespace
