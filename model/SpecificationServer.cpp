/*
 * Turns the path of an application file into a document for a request. The file object comes
 * first, over the request's in-memory image or opened by path; then the document is read from it,
 * and the status decides what the caller gets: the document, the document without its tree, or
 * null. OpenApplicationDocument holds both objects in unique_ptrs, so an early return deletes
 * them.
 */
#include "model/SpecificationServer.h"

#include <memory>
#include <new>

#include "foundation/Text.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/runtime/RequestContext.h"

using namespace model_status;

TQuerySpecificationServer::~TQuerySpecificationServer() = default;

TDataFile* OpenApplicationFile(const CText& path, TRequestContext* context) {
    if (context != nullptr && context->HasFileReader()) {
        uint8_t* image = nullptr;
        int32_t length = 0;
        if (!context->ReadFileData(path, image, length)) return nullptr;
        return new TDataFile(image, length);
    }
    auto file = std::unique_ptr<TDataFile>(new (std::nothrow) TDataFile());
    if (file == nullptr) {
        if (context != nullptr) context->ReportError(kFailed, nullptr);
        return nullptr;
    }
    if (file->Open(path, TDataFile::kRead) != kOk) return nullptr;
    return file.release();
}

TQueryDocument* TQuerySpecificationServer::OpenApplicationDocument(const CText& path,
                                                                   TRequestContext* context) {
    std::unique_ptr<TDataFile> file(OpenApplicationFile(path, context));
    if (file == nullptr) return nullptr;
    auto document = std::make_unique<TQueryDocument>();
    int16_t status = document->ReadApplicationFile(file.get(), this, context, true);
    // Closed before the status is looked at, so every outcome below leaves the file closed.
    file->Close();
    // The server does not run documents of the previous version; the editor converts them.
    if (status == kOk && document->GetVersionNumber() == kPreviousVersionFormat) status = kBadVersion;
    if (status == kCorruptStructure) {
        // The refusals were reported by the check; the document runs no action.
        document->SetRootNode(nullptr);
        return document.release();
    }
    // The kBadVersion set above arrives here too: that document was read without error, yet it is
    // reported and deleted.
    if (status != kOk) {
        if (context != nullptr) context->ReportError(status, nullptr);
        return nullptr;
    }
    return document.release();
}
