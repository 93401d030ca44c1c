/*
 * Opens a project file through the application services and returns its first view.
 */
#include "editors/FindScopeHelpers.h"

#include "platform/Document.h"
#include "platform/View.h"
#include "shell/services/ApplicationServices.h"

#include <QByteArray>
#include <QFile>

View* OpenProjectFile(const std::string& path, bool inBackground) {
    IApplicationServices* application = GetApplicationServices();
    if (application == nullptr) return nullptr;
    Document* document = application->OpenDocumentFile(QFile::decodeName(QByteArray::fromStdString(path)),
                                                       inBackground ? OpenRead::kInBackground : OpenRead::kWhole);
    // An opened document may have no views yet, and first() needs a non-empty list, so that case
    // also gives null.
    return document != nullptr && !document->Views().isEmpty() ? document->Views().first() : nullptr;
}
