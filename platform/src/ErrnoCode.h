#pragma once

#include <cerrno>
#include <system_error>

namespace platform {

// The calling thread's errno as an error code.
inline std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace platform
