#pragma once

// What the Find and Replace dialogs share about their scopes: the application file's own texts and the
// opening of a project's files.

#include "model/QueryDocument.h"

#include <array>
#include <cstdint>
#include <string>

class CText;
class View;

// A text of the application file itself, searched before its actions.
struct DocumentText {
    int32_t id;
    void (TQueryDocument::*get)(CText&) const;
    void (TQueryDocument::*set)(const CText&);
};

inline constexpr std::array<DocumentText, 4> kDocumentTexts = {{
    {document_property::kTitle, &TQueryDocument::GetTitle, &TQueryDocument::SetTitle},
    {document_property::kAuthor, &TQueryDocument::GetAuthor, &TQueryDocument::SetAuthor},
    {document_property::kVersionText, &TQueryDocument::GetVersion, &TQueryDocument::SetVersion},
    {document_property::kComment, &TQueryDocument::GetComment, &TQueryDocument::SetComment},
}};

inline bool IsDocumentText(int32_t id) {
    return id >= document_property::kTitle && id <= document_property::kComment;
}

// Opens a project file through the application; its first view, null when it cannot be opened. In the
// background, the window may show before its file is read.
View* OpenProjectFile(const std::string& path, bool inBackground);
