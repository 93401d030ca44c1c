#include "editors/FindScopeHelpers.h"

#include "platform/Document.h"
#include "platform/View.h"
#include "shell/AdminApplication.h"

#include <QByteArray>
#include <QFile>

View* OpenProjectFile(const std::string& path) {
    CAdminApplication* application = CAdminApplication::Instance();
    if (application == nullptr) return nullptr;
    Document* document = application->OpenDocumentFile(QFile::decodeName(QByteArray::fromStdString(path)));
    return document != nullptr && !document->Views().isEmpty() ? document->Views().first() : nullptr;
}
