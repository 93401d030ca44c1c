#include "engine/QueryDocs.h"

#include "engine/EngineRequestContext.h"
#include "engine/EngineServerState.h"
#include "engine/EngineText.h"
#include "model/ActionTree.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"

namespace {
constexpr int16_t kNoDocument = -101;
constexpr char kPlaceholder[] = "___";
constexpr char kNamePlaceholder[] = "yyy";
}  // namespace

TQueryDocs::~TQueryDocs() {
    if (document_ != nullptr && serverState_ != nullptr) serverState_->ReleaseApplicationDocument(document_);
}

int16_t TQueryDocs::Load(const CText& fileName, TRequestContext* context) {
    TEngineRequestContext* request = EngineContext(context);
    if (request == nullptr) return kNoDocument;
    serverState_ = &request->GetEngineServerState();
    TQueryDocument* document = nullptr;
    if (fileName.IsEmpty()) {
        currentDocument_ = request->GetCurrentDocument();
        document = currentDocument_;
    } else {
        document_ = serverState_->GetApplicationDocument(fileName, context);
        document = document_;
    }
    if (document == nullptr || document->IsRunOnly()) return kNoDocument;
    fileName_ = fileName;
    return 0;
}

void TQueryDocs::ReplacePlaceholder(CText& text, const char* placeholder, const CText& value, int32_t n) {
    CText escaped(value);
    escaped.ReplaceAll(">", "&gt;", true);
    escaped.ReplaceAll("<", "&lt;", true);
    text.ReplaceNth(placeholder, Chars(escaped), n, true);
}

void TQueryDocs::WriteDocumentation(CText& output) const {
    (void)kNamePlaceholder;
    (void)kPlaceholder;
    (void)output;
}
