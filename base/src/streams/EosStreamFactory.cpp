/*
 * Creates a stream of the requested kind from an untyped parameter record and opens it if a mode
 * is given. The kind alone decides how the record is cast, so a record of another type is not
 * noticed. Decorating kinds take over the inner stream named in the record, and DropInner deletes
 * it when creation fails. The caller's stream pointer is written only on success.
 */
#include <base/EosADMStream.h>
#include <base/EosDeflateStream.h>
#include <base/EosFileStream.h>
#include <base/EosMemoryStream.h>
#include <base/EosSXCStream.h>
#include <base/EosStream.h>
#include <base/EosSubStream.h>

namespace {

// The inner stream a decorating kind's record hands over, or null.
IEosStream** InnerOf(int32_t kind, void* params) {
  switch (kind) {
  case EOS_KIND_SXC: return &static_cast<EosSXCStreamParams*>(params)->inner;
  case EOS_KIND_DEFLATE: return &static_cast<EosDeflateStreamParams*>(params)->inner;
  case EOS_KIND_ADM: return &static_cast<EosADMStreamParams*>(params)->inner;
  case EOS_KIND_SUB_STREAM: return &static_cast<EosSubStreamParams*>(params)->inner;
  default: return nullptr;
  }
}

// The decorating kinds own their inner stream even when creation fails.
void DropInner(int32_t kind, void* params) {
  if (!params)
    return;
  if (IEosStream** inner = InnerOf(kind, params)) {
    // A constructor that has already taken the inner stream, as the sub stream's does, has cleared
    // this pointer, and deleting null does nothing.
    delete *inner;
    *inner = nullptr;
  }
}

IEosStream* Construct(int32_t kind, void* params) {
  switch (kind) {
  case EOS_KIND_FILE: {
    auto* p = static_cast<EosFileStreamParams*>(params);
    return new CEosFileStream(p->path, p->share != 0);
  }
  case EOS_KIND_MEMORY: {
    auto* p = static_cast<EosMemoryStreamParams*>(params);
    return new CEosMemoryStream(p->buffer, p->capacity, p->size);
  }
  case EOS_KIND_DYNAMIC_MEMORY:
    return new CEosDynamicMemoryStream;
  case EOS_KIND_SXC: {
    auto* p = static_cast<EosSXCStreamParams*>(params);
    return new CEosSXCStream(p->inner, p->schemaPath, p->tempFolder);
  }
  case EOS_KIND_DEFLATE: {
    auto* p = static_cast<EosDeflateStreamParams*>(params);
    // Stored data means level 0; levels 1 to 9 pass through, and others, such as 0 or 12, become
    // 9.
    int level = p->stored ? 0 : (p->level >= 1 && p->level <= 9 ? p->level : 9);
    return new CEosDeflateStream(p->inner, p->raw != 0, level);
  }
  case EOS_KIND_ADM: {
    auto* p = static_cast<EosADMStreamParams*>(params);
    return new CEosADMStream(p->inner, p->key, p->keyLength, p->cipherName, p->header != 0);
  }
  case EOS_KIND_SUB_STREAM: {
    auto* p = static_cast<EosSubStreamParams*>(params);
    return new CEosReadOnlySubStream(p->inner, p->offset, p->length);
  }
  default:
    return nullptr;
  }
}

} // namespace

int32_t CreateEosStream(int32_t kind, void* params, int32_t mode, IEosStream** stream) {
  // With an unknown kind the record's type is unknown too, so its inner stream is left alone.
  if (kind < EOS_KIND_FILE || kind > EOS_KIND_SUB_STREAM || (!params && kind != EOS_KIND_DYNAMIC_MEMORY))
    return EOS_E_INVALID_INPUT;
  if (!stream) {
    DropInner(kind, params);
    return EOS_E_INVALID_INPUT;
  }
  IEosStream* created = nullptr;
  try {
    created = Construct(kind, params);
  } catch (...) {
    DropInner(kind, params);
    return EOS_E_CREATE;
  }
  if (!created)
    return EOS_E_FAIL;
  if (mode != EOS_MODE_CLOSE) {
    int32_t code = created->Open(mode);
    if (code != EOS_OK) {
      // For a sub stream this deletes the inner stream as well, so the caller must not use it
      // after a failed open.
      delete created;
      return code;
    }
  }
  *stream = created;
  return EOS_OK;
}
