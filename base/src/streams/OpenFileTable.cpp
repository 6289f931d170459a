/*
 * Opens files by path and shares out their C handles, keeping released read handles for reuse
 * while their path is in use. Acquire takes a pooled handle or opens a new one and records it;
 * Release looks it up under the same path and pools or closes it. One exclusive lock covers both,
 * including the opening itself, so callers wait for each other even on different paths.
 */
#include <base/EosFileStream.h>
#include <base/RWLock.h>
#include <platform/SharedFile.h>

#include "FilePath.h"

#include <map>
#include <new>
#include <vector>

namespace {

struct HandleEntry {
  std::FILE* handle;
  int32_t share;
  int32_t mode;
};

// Handles given out are in open, idle ones in pool. A handle moves between the two under the lock.
struct PathRecord {
  std::map<std::FILE*, HandleEntry> open;
  std::vector<HandleEntry> pool;
};

struct PathLess {
  bool operator()(const CWideString& left, const CWideString& right) const { return left.IsLess(right); }
};

constexpr size_t kPoolLimit = 3;

class OpenFileTable {
public:
  OpenFileTable() { RWLock_Create(&m_lock); }
  ~OpenFileTable() {
    for (auto& [path, record] : m_paths) {
      for (auto& [handle, entry] : record.open)
        std::fclose(handle);
      for (HandleEntry& entry : record.pool)
        std::fclose(entry.handle);
    }
    RWLock_Destroy(m_lock);
  }

  std::FILE* Acquire(const CWideString& path, int32_t mode, bool share) {
    if (path.IsEmpty())
      return nullptr;
    RWLockScope hold(m_lock, RWLockExclusive);
    try {
      PathRecord& record = m_paths[path];
      if (mode == EOS_MODE_READ && !record.pool.empty()) {
        HandleEntry entry = record.pool.back();
        // Recorded before it leaves the pool: if this allocation fails, the pool still holds the
        // handle and it is not lost.
        record.open.emplace(entry.handle, entry);
        record.pool.pop_back();
        return entry.handle;
      }
      std::FILE* handle = OpenFileByMode(path, mode, share);
      if (!handle)
        return nullptr;
      try {
        record.open.emplace(handle, HandleEntry{handle, share, mode});
      } catch (...) {
        // A handle that cannot be recorded could never be released, so it is closed before the
        // outer catch returns null.
        std::fclose(handle);
        throw;
      }
      return handle;
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  void Release(const CWideString& path, std::FILE* handle) {
    if (!handle || path.IsEmpty())
      return;
    RWLockScope hold(m_lock, RWLockExclusive);
    auto found = m_paths.find(path);
    if (found == m_paths.end())
      return;
    PathRecord& record = found->second;
    auto entry = record.open.find(handle);
    // A handle not recorded under this path is ignored and stays open.
    if (entry == record.open.end())
      return;
    HandleEntry released = entry->second;
    record.open.erase(entry);
    if (released.mode == EOS_MODE_READ && record.pool.size() < kPoolLimit && Pool(record, released)) {
      // Clears the end and error marks only. The file position stays where the last reader left
      // it, so the next user has to seek.
      std::clearerr(released.handle);
    } else {
      std::fclose(released.handle);
    }
    // With the last handle back, the pool goes too. A sole reader's handle is thus pooled above
    // and closed here at once; reuse needs another handle open on the path.
    if (record.open.empty()) {
      for (HandleEntry& pooled : record.pool)
        std::fclose(pooled.handle);
      m_paths.erase(found);  // a path no longer in use costs nothing
    }
  }

private:
  static bool Pool(PathRecord& record, const HandleEntry& entry) {
    try {
      record.pool.push_back(entry);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  std::map<CWideString, PathRecord, PathLess> m_paths;
  RWLock* m_lock = nullptr;
};

OpenFileTable& Table() {
  // Built on first use, and only once even if threads race; at program exit its destructor closes
  // what is left.
  static OpenFileTable table;
  return table;
}

// Indexed by mode - 1, so the order must follow the mode numbers from EOS_MODE_READ to
// EOS_MODE_CREATE_RW.
constexpr const char* kModeStrings[] = {"rb", "wb", "ab", "r+b", "w+b"};

} // namespace

std::FILE* OpenFileByMode(const CWideString& path, int32_t mode, bool share) {
  if (path.IsEmpty() || mode < EOS_MODE_READ || mode > EOS_MODE_CREATE_RW)
    return nullptr;
  std::optional<std::string> name = eos::Utf8Path(path);
  if (!name)
    return nullptr;
  std::FILE* file = platform::OpenSharedFile(name->c_str(), kModeStrings[mode - 1], share);
  // The file stream keeps its own window: a second buffer in the C library
  // would only read ahead and back again on every seek.
  if (file)
    std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

std::FILE* OpenFileTable_Acquire(const CWideString& path, int32_t mode, bool share) {
  return Table().Acquire(path, mode, share);
}

void OpenFileTable_Release(const CWideString& path, std::FILE* handle) {
  Table().Release(path, handle);
}
