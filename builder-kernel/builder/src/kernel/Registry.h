#pragma once
// Process-wide state of the kernel: the start count, the resource folder and
// the registries that let every object, which carries only its document's
// key, find its document, the package writer of its file and the file's
// swap store. A file object enters its documents when it adds them and
// takes them out when it is destroyed.
//
// No lock: the exports and the lookups are meant for one thread at a time.
#include <cstdint>

#include "qob/QOBTypes.h"

class CPackageWriter;
class CResClusterManager;
class CWideString;
class IQOBDoc;

// True while the kernel is started (registries exist).
bool IsKernelStarted();
// The resource folder of the started kernel; null when stopped.
const CWideString* GetKernelResourceFolder();

// False when the kernel is stopped or memory runs out.
bool RegisterDocument(QOBDocumentKey key, IQOBDoc* document, CPackageWriter* writer,
                      CResClusterManager* clusters);
// Forgets the key in all registries; unknown keys are ignored.
void UnregisterDocument(QOBDocumentKey key);
// Number of keys registered (0 when stopped).
size_t GetRegisteredDocumentCount();

// Null when the kernel is stopped or the key is not registered.
IQOBDoc* LookupDocument(QOBDocumentKey key);
CPackageWriter* LookupPackageWriter(QOBDocumentKey key);
CResClusterManager* LookupClusterManager(QOBDocumentKey key);

// The next object ID of the document (its counter grows by one); 0 when no
// document is registered under the key.
int32_t TakeNextObjectId(QOBDocumentKey key);
