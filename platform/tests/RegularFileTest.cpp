/*
 * Checks that only regular files are opened, and that a path which could block or stream is turned
 * down quickly with a status. A table of path makers drives one parameterized test, which puts
 * each path through both the probe and the read. Separate tests cover the read's size limit and
 * the registry loader when its file is a FIFO.
 */
#include "platform/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "Scratch.h"
#include "platform/Registry.h"

namespace {

using platform::RegularFileStatus;

// One kind of path: make creates it in the scratch folder, if it needs creating, and returns the
// path to open.
struct FileCase {
    const char* label;
    std::string (*make)(const ScratchFolder& scratch);
    RegularFileStatus status;
};

// A FIFO without a writer would hold up a plain blocking open for reading. The /proc file is
// refused although stat calls it regular with size 0; EmptyFile is Ok, so zero size alone may not
// be the ground for refusal. The link shows that the refusal applies to the file reached, not to
// the name.
const FileCase kFileCases[] = {
    {"RegularFile", [](const ScratchFolder& s) { WriteFile(s / "a", "text"); return s / "a"; }, RegularFileStatus::Ok},
    {"EmptyFile", [](const ScratchFolder& s) { WriteFile(s / "e", ""); return s / "e"; }, RegularFileStatus::Ok},
    {"Missing", [](const ScratchFolder& s) { return s / "none"; }, RegularFileStatus::Missing},
    {"Folder", [](const ScratchFolder& s) { return s.path(); }, RegularFileStatus::NotRegular},
    {"Fifo", [](const ScratchFolder& s) { mkfifo((s / "f").c_str(), 0600); return s / "f"; },
     RegularFileStatus::NotRegular},
    {"CharacterDevice", [](const ScratchFolder&) { return std::string("/dev/null"); }, RegularFileStatus::NotRegular},
    {"ProcFile", [](const ScratchFolder&) { return std::string("/proc/self/status"); }, RegularFileStatus::NotRegular},
    {"LinkToAProcFile",
     [](const ScratchFolder& s) { symlink("/proc/self/status", (s / "l.txt").c_str()); return s / "l.txt"; },
     RegularFileStatus::NotRegular},
};

class RegularFiles : public ::testing::TestWithParam<FileCase> {};

// ProbeRegularFile and ReadRegularFile must agree on the status of each path. The clock covers
// both calls, so neither may wait for a peer to open the FIFO.
TEST_P(RegularFiles, AreOpenedWithoutWaitingAndOthersRefused) {
    ScratchFolder scratch;
    const std::string path = GetParam().make(scratch);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::ProbeRegularFile(path), GetParam().status);
    std::string bytes;
    EXPECT_EQ(platform::ReadRegularFile(path, bytes, 1024), GetParam().status);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RegularFiles, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The limit is inclusive: 10 bytes pass with a limit of 10 and are TooLarge with 9. The failing
// call also empties the buffer still holding the first result, so a caller never gets stale or
// partial bytes.
TEST(RegularFile, ReadsTheWholeFileWithinItsLimit) {
    ScratchFolder scratch;
    WriteFile(scratch / "a", "0123456789");
    std::string bytes;
    EXPECT_EQ(platform::ReadRegularFile(scratch / "a", bytes, 10), RegularFileStatus::Ok);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(platform::ReadRegularFile(scratch / "a", bytes, 9), RegularFileStatus::TooLarge);
    EXPECT_TRUE(bytes.empty());
}

// Load gives no settings for a FIFO, and does so at once, so a program reading its settings is not
// held up by one.
TEST(RegularFile, MachineSettingsThatAreAFifoReadAsMissing) {
    ScratchFolder scratch;
    mkfifo((scratch / "registry.ini").c_str(), 0600);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::RegistryFile::Load(scratch / "registry.ini"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
