/*
 * Fills the property pages for a snippet and for a snippet folder. Each constructor ties its
 * controls to the page's member strings; the setters store new strings and copy them to the
 * controls only once the page is created, so a page may be set earlier.
 */
#include "projects/SnippetProperties.h"

#include "projects/Snippet.h"
#include "projects/resources/SnippetIds.h"

using namespace SnippetIds;

namespace {

QString LocationOrBuiltIn(const QString& path) {
    return path.isEmpty() ? LoadResourceString(IDS_BUILT_IN) : path;
}

}  // namespace

CSnippetProperties::CSnippetProperties()
    : CProjectItemPage(IDD_SNIPPET_PAGE, {{"&Name:", IDC_PROPERTY_NAME, &name},
                                          {"Size:", IDC_PROPERTY_SIZE, &size},
                                          {"Location:", IDC_PROPERTY_LOCATION, &location}}) {}

void CSnippetProperties::SetSnippet(const CSnippet& snippet) {
    name = snippet.GetName();
    // Counts the stored bytes, which can differ from the number of characters shown.
    size = QStringLiteral("%1 bytes").arg(snippet.GetText().size());
    location = LocationOrBuiltIn(snippet.GetFilePath());
    if (IsCreated()) UpdateData(false);
}

CSnippetFolderProperties::CSnippetFolderProperties()
    : CProjectItemPage(IDD_SNIPPET_FOLDER_PAGE, {{"Name:", IDC_PROPERTY_NAME, &name},
                                                 {"Location:", IDC_PROPERTY_LOCATION, &location}}) {}

void CSnippetFolderProperties::SetFolder(const QString& label, const QString& folderPath) {
    name = label;
    location = LocationOrBuiltIn(folderPath);
    if (IsCreated()) UpdateData(false);
}
