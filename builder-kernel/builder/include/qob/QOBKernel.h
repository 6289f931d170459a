#pragma once
// The builder kernel's entry points (libQOBKernel.so). A caller starts the
// kernel, creates a file object per book, builds and saves through IQOBFile
// and IQOBDoc, deletes the file object and stops the kernel:
//
//   QOB_Initialize(nullptr);
//   IQOBFile* file = QOB_CreateFile(workFolder);
//   IQOBDoc* doc = file->AddDocument();
//   ... doc->AddPage() ...
//   file->Save(u"/out/book.quir", QOB_SUBSET_FULL, QOB_VERSION_12, nullptr);
//   QOB_DeleteFile(file);
//   QOB_Destroy();
//
// Every QOB_Initialize, also a failed one, is matched by one QOB_Destroy.
// The exports take no lock: one thread at a time.
#include <cstdint>

#include "qob/QOBDoc.h"
#include "qob/QOBDocInfo.h"
#include "qob/QOBEstimate.h"
#include "qob/QOBFile.h"
#include "qob/QOBObject.h"
#include "qob/QOBPage.h"
#include "qob/QOBResource.h"
#include "qob/QOBReturnCodes.h"
#include "qob/QOBTypes.h"

// resourceFolder: the folder holding Resource/BinarySchema/; null or empty:
// the folder of the library. 1 on success, 0 on failure.
extern "C" uint8_t QOB_Initialize(const char16_t* resourceFolder);
// Always 1.
extern "C" uint8_t QOB_Destroy();
// workFolder: where the package and the swap store keep their temporary
// files (null: the per-user temporary folder). Null when memory runs out.
extern "C" IQOBFile* QOB_CreateFile(const char16_t* workFolder);
// Destroys the file object with everything it holds. Always 1.
extern "C" uint8_t QOB_DeleteFile(IQOBFile* file);
// Copies the text of a code, with its terminator, into buffer (size in
// UTF-16 units). 1 when copied; 0 when the kernel is not started, the code
// is unknown or the buffer is too small (the buffer is then left empty).
extern "C" uint8_t QOB_ReturnCode2Message(int32_t code, char16_t* buffer, int32_t size);
