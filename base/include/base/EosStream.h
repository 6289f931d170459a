#pragma once
// IEosStream: the byte stream every part of the kernel reads and writes through.
//
// Every operation returns an int32_t result code (EOS_OK on success); only
// constructors throw, and CreateEosStream turns that into EOS_E_CREATE.
// A stream object is used by one thread at a time. Streams are created closed
// (unless the factory is asked to open them) and freed with `delete` or Discard().
#include <cstddef>
#include <cstdint>

// Stream kinds: the value of GetKind() and the factory's kind argument.
enum EosStreamKind : int32_t {
  EOS_KIND_FILE = 1,           // CEosFileStream
  EOS_KIND_MEMORY = 2,         // CEosMemoryStream over a caller's buffer
  EOS_KIND_DYNAMIC_MEMORY = 3, // CEosDynamicMemoryStream, growing blocks
  EOS_KIND_SXC = 4,            // XML text to and from binary SXC
  EOS_KIND_DEFLATE = 5,        // CEosDeflateStream
  EOS_KIND_ADM = 6,            // CEosADMStream, AES-128 counter mode
  EOS_KIND_SUB_STREAM = 7,     // CEosReadOnlySubStream
};

// Open modes of IEosStream::Open.
enum EosOpenMode : int32_t {
  EOS_MODE_CLOSE = 0,      // close only
  EOS_MODE_READ = 1,       // read existing content
  EOS_MODE_WRITE = 2,      // write from empty
  EOS_MODE_APPEND = 3,     // old content kept but hidden; the stream starts at its old end
  EOS_MODE_READ_WRITE = 4, // read and write, content kept
  EOS_MODE_CREATE_RW = 5,  // read and write from empty
};

// Access modes.
enum EosAccess : int32_t {
  EOS_ACCESS_READ_WRITE = 0,
  EOS_ACCESS_READ = 1,
  EOS_ACCESS_WRITE = 2,
};

// Seek origins.
enum EosSeekOrigin : int32_t {
  EOS_SEEK_BEGIN = 0,
  EOS_SEEK_CURRENT = 1,
  EOS_SEEK_END = 2,
};

// Result codes of the stream family.
enum EosResult : int32_t {
  EOS_OK = 0,
  EOS_E_FAIL = 1,            // bad argument, out of range, short data, refused in this state
  EOS_E_NOT_IMPLEMENTED = 3, // not implemented for this stream in this state
  EOS_E_INVALID_INPUT = 5,   // null stream or record, unknown kind or seek origin
  EOS_E_UNSUPPORTED = 7,     // not supported by this kind
  EOS_E_NO_MEMORY = 8,
  EOS_E_OPEN = 6000,         // stream open failed
  EOS_E_NOT_OPEN = 6001,
  EOS_E_NOT_READABLE = 6002, // write only
  EOS_E_NOT_WRITABLE = 6003, // read only
  EOS_E_COPY = 6004,
  EOS_E_CREATE = 6005,       // constructor failed
  EOS_E_FILE_OPEN = 6006,
  EOS_E_ENCODE = 6007,       // compressing, encrypting or encoding failed
  EOS_E_DECODE = 6008,       // decompressing, decrypting or decoding failed
  EOS_E_BAD_MODE = 6009,     // open mode not valid for this stream
};

class IEosStream {
public:
  virtual ~IEosStream() = default;

  // Mode above 5 or not valid for the class's access: closes, EOS_E_BAD_MODE.
  // Otherwise closes; mode 0 stops there; other modes open and position at the start.
  virtual int32_t Open(int32_t mode) = 0;
  // Flushes pending output of a writing stream and releases the data source.
  virtual int32_t Close() = 0;
  virtual bool IsOpen() = 0;
  // Empties the content.
  virtual int32_t Truncate() = 0;
  virtual int32_t Rewind();
  // Closes, drops the backing data (a file stream deletes its file) and deletes this object.
  virtual void Discard() = 0;
  // -1 when the stream cannot tell.
  virtual int64_t GetSize() = 0;
  virtual bool IsEOF() = 0;
  virtual int32_t GetKind() = 0;
  // byte receives 0..255, or -1 at the end (with EOS_OK).
  virtual int32_t ReadByte(int32_t& byte);
  virtual int32_t PeekByte(int32_t& byte) = 0;
  // Copies up to count bytes, fewer at the end; bytesRead receives the count copied.
  virtual int32_t Read(void* buffer, int64_t count, int64_t& bytesRead) = 0;
  virtual int32_t WriteByte(int32_t byte);
  virtual int32_t Write(const void* data, int64_t count) = 0;
  virtual int32_t Flush() = 0;
  // -1 when closed.
  virtual int64_t Tell() = 0;
  virtual int32_t Seek(int64_t offset, int32_t origin) = 0;
  virtual int32_t SetSize(int64_t size) = 0;
  virtual bool CanSeek() = 0;
  virtual int32_t SkipByte();
  // A new, closed stream of the same kind over the same data; null when impossible.
  virtual IEosStream* Clone() = 0;
  virtual int32_t GetAccess() = 0;
  virtual int32_t SetAccess(int32_t access) = 0;
  virtual bool IsValidAccess(int32_t access);
};

// Parameter records of CreateEosStream, one per kind (kind 3 takes none).
// Pointers are borrowed, except `inner`: the decorating kinds take ownership of
// it whether creation succeeds or fails, and clear the field.
struct EosFileStreamParams {          // kind 1
  const char16_t* path;               // non-empty
  uint8_t share;                      // open deny-none shared
};
struct EosMemoryStreamParams {        // kind 2
  void* buffer;
  int64_t capacity;
  int64_t size;                       // bytes of data already in the buffer
};
struct EosSXCStreamParams {           // kind 4
  IEosStream* inner;
  const char16_t* schemaPath;
  const char16_t* tempFolder;         // empty: the system's temporary folder
};
struct EosDeflateStreamParams {       // kind 5
  IEosStream* inner;
  uint8_t raw;                        // raw deflate data, no zlib header or checksum
  uint8_t level = 0;                  // writing: zlib level 1-9; 0 the default, 9
  uint8_t stored = 0;                 // writing: stored blocks only, for data already compressed
};
struct EosADMStreamParams {           // kind 6
  IEosStream* inner;
  const uint8_t* key;
  int32_t keyLength;
  const char16_t* cipherName;         // must be "AES-128-CTR"
  uint8_t header;                     // a random 16-byte initial counter block leads the inner data
};
struct EosSubStreamParams {           // kind 7
  IEosStream* inner;
  int64_t offset;
  int64_t length;
};

// Makes a stream of `kind` from its parameter record (null allowed for kind 3)
// and, when `mode` is not 0, opens it. `stream` is written only on success.
int32_t CreateEosStream(int32_t kind, void* params, int32_t mode, IEosStream** stream);

// Copies `source` from its start into `destination` at offset 0 from
// `destinationOrigin` (0 overwrites from the start, 2 appends); `count` 0 copies
// everything. `checksum`, when given, receives the XOR of all bytes copied.
int32_t CopyEosStream(IEosStream* destination, IEosStream* source, uint8_t* checksum,
                      int32_t destinationOrigin, int64_t count);

// Appends the whole of `source` at the end of `destination` from file to file
// inside the kernel: `destination` a file stream open for writing, `source` an
// open file stream or a read-only window of one. EOS_E_UNSUPPORTED, with
// nothing written, for any other pair: CopyEosStream copies those.
int32_t AppendEosFileData(IEosStream* destination, IEosStream* source);

// Reads the whole content of `stream` from its start into a new buffer of
// size + 1 bytes (allocated with new[]; the caller frees it with delete[]).
// The spare byte is not part of the data.
int32_t ReadEosStreamAll(IEosStream* stream, uint8_t** buffer, int64_t* size);
