/*
 * Replaces a file in one step, so that readers see either the old content or the complete new one.
 * Open creates the temporary file, Write appends to it and Commit moves it into place. Discard is
 * the shared way out for a failed Commit, a repeated Open and the destructor. A non-empty
 * m_temporary means there is a file on disk still to be removed.
 */
#include "ReplacingFile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmont {
namespace {

// The process's file-creation mask, read without changing it.
mode_t CurrentUmask() {
  // Used when the status file cannot be opened or has no Umask line.
  mode_t mask = 022;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

}  // namespace

CReplacingFile::~CReplacingFile() { Discard(); }

bool CReplacingFile::Open(const char* target) {
  Discard();
  if (target == nullptr || *target == 0)
    return false;
  m_target = target;
  std::string pattern = m_target + ".XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd < 0)
    return false;
  m_temporary = pattern;
  // Same permissions as a file newly made by fopen, or the old target's.
  struct stat old;
  // mkstemp creates the file for its owner alone, so the mode is set explicitly. With no old
  // target and a mask of 022 it becomes 0666 & ~022 = 0644.
  mode_t mode = stat(target, &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
  fchmod(fd, mode);
  m_file = fdopen(fd, "wb");
  if (m_file == nullptr) {
    close(fd);
    unlink(m_temporary.c_str());
    m_temporary.clear();
    return false;
  }
  return true;
}

bool CReplacingFile::Write(const void* data, size_t size) {
  return m_file != nullptr && (size == 0 || std::fwrite(data, 1, size, m_file) == size);
}

bool CReplacingFile::Commit() {
  if (m_file == nullptr)
    return false;
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  bool ok = std::fflush(m_file) == 0 && fsync(fileno(m_file)) == 0;
  // fclose stands on the left so that it runs even after a failed flush.
  ok = std::fclose(m_file) == 0 && ok;
  m_file = nullptr;
  if (ok && std::rename(m_temporary.c_str(), m_target.c_str()) == 0) {
    // Once renamed, the temporary name must be forgotten, or Discard would try to unlink it.
    m_temporary.clear();
    return true;
  }
  Discard();
  return false;
}

void CReplacingFile::Discard() {
  if (m_file != nullptr) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  if (!m_temporary.empty()) {
    unlink(m_temporary.c_str());
    m_temporary.clear();
  }
}

}  // namespace velmont
