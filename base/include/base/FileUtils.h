#pragma once
// Small helpers shared by the package container and the builder: removing a
// temporary folder tree, resolving item paths, the MD5 check value, the XOR
// check byte and the named data record.
#include <cstddef>
#include <cstdint>

class CWideString;

// Removes the folder and everything below it; true when all of it is gone.
// Symbolic links inside are removed, never followed. False for a null, empty
// or missing path, or a path that is itself a link.
bool DeleteDirectoryTree(const char16_t* path);

// True for "." and "..".
bool IsDotEntry(const char16_t* name);

// Resolves path ('/' or '\' separated, relative or absolute) against the base
// folder and writes the result back into path: "/" followed by the
// components, "." dropped and ".." taking the component before it away. A
// path that names a folder (ends with a separator, ".", "..", or is empty)
// gives a result ending with "/". Returns false when ".." climbs above the
// root; the path is written in both cases.
bool ResolveRelativePath(const CWideString& base, CWideString& path);

// The MD5 digest (RFC 1321) of length bytes into digest[16]. False for null
// data, a null digest or a negative length.
bool ComputeMd5(const uint8_t* data, uint8_t* digest, int32_t length);

// The XOR of all bytes; 0 for null data or a negative length.
uint8_t XorChecksum(int32_t length, const uint8_t* data);

// A name of at most 31 UTF-16 units (a file extension such as "png") with an
// owned byte block. data is null when count is 0; it is allocated with new[]
// by the functions below. A plain record: whoever fills one decides who frees
// its data.
struct NamedBuffer {
    char16_t name[32];
    uint32_t count;
    uint8_t* data;
};
static_assert(offsetof(NamedBuffer, count) == 64);

// Frees destination's data, then copies source's name and bytes into it.
// Returns 0; 8 when memory runs out (destination is then left empty with the
// name copied); 5 for a null argument. Assigning a record to itself changes
// nothing.
int32_t NamedBuffer_Assign(NamedBuffer* destination, const NamedBuffer* source);

// A new record holding a copy of source; null for a null source or when memory
// runs out. Free it with NamedBuffer_Free.
NamedBuffer* NamedBuffer_Clone(const NamedBuffer* source);

// Frees a record made by NamedBuffer_Clone and its data; null is ignored.
void NamedBuffer_Free(NamedBuffer* buffer);
