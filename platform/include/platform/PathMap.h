#pragma once
// Paths read from stored files and job scripts may come in Windows form.
#include <string>
#include <string_view>

namespace platform {

// Every '\' becomes '/', and a leading drive letter ("C:") is dropped:
// "C:\Data\a.ini" gives "/Data/a.ini", "D:b\c" gives "b/c". Nothing else is
// changed; in particular ".." stays and must be judged by the caller.
std::string MapStoredPath(std::string_view stored);
std::u16string MapStoredPath(std::u16string_view stored);

}  // namespace platform
