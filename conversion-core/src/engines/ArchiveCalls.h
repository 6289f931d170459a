#pragma once
// The archive library, mapped on the first archive a job opens: it brings
// XML, Unicode tables and compressors that no other job needs. Calls read as
// the library's own: archive_calls::archive_read_new().

#include <archive.h>
#include <archive_entry.h>

#include <cstddef>

namespace archive_calls {

#define DRAVO_ARCHIVE_CALLS(X)                                                                                \
    X(archive_entry_filetype) X(archive_entry_hardlink) X(archive_entry_is_encrypted)                        \
    X(archive_entry_pathname) X(archive_entry_pathname_utf8) X(archive_entry_size)                           \
    X(archive_entry_size_is_set) X(archive_entry_symlink) X(archive_read_data) X(archive_read_free)          \
    X(archive_read_new) X(archive_read_next_header) X(archive_read_open_filename) X(archive_read_set_options) \
    X(archive_read_support_format_rar) X(archive_read_support_format_rar5) X(archive_read_support_format_zip)

enum class Call : size_t {
#define DRAVO_ARCHIVE_INDEX(name) name,
    DRAVO_ARCHIVE_CALLS(DRAVO_ARCHIVE_INDEX)
#undef DRAVO_ARCHIVE_INDEX
};

// The library's function, the library mapped on the first call (a missing
// library ends the process as it did at start).
void* Function(Call call);

template <Call C, class F>
struct Forwarder;

template <Call C, class R, class... P>
struct Forwarder<C, R (*)(P...)> {
    R operator()(P... args) const { return reinterpret_cast<R (*)(P...)>(Function(C))(args...); }
};

#define DRAVO_ARCHIVE_FORWARD(name) inline constexpr Forwarder<Call::name, decltype(&::name)> name{};
DRAVO_ARCHIVE_CALLS(DRAVO_ARCHIVE_FORWARD)
#undef DRAVO_ARCHIVE_FORWARD

}  // namespace archive_calls
