#pragma once

// Where snippets come from besides the user's own files: the folder layout below the snippet root, the
// previous version's records, the builder templates, and the generated configuration-variable and column
// snippets.

#include "projects/Snippet.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// The snippet root: the user's profile folder, created when missing, ending in "/".
QString SnippetRoot();
// Folders below the root, each ending in "/".
QString MySnippetsFolder(const QString& root);
QString PreviousSnippetsFolder(const QString& root);
QString BuilderSnippetsFolder(const QString& root);
QString NewRecordTemplatesFolder(const QString& root);
QString SearchTemplatesFolder(const QString& root);
// Makes the folder when it is missing; false when it cannot be had.
bool EnsureSnippetFolder(const QString& path);

// Writes the snippets of the preferences file's 'SNPT' records into Previous Snippets (a name's forbidden
// characters replaced with a beep each). A file the user already has is never overwritten. Without any
// record the (then empty) folder is removed.
void WritePreviousSnippets(const QString& root);

// The builder templates by resource id. An edited template file wins over its resource; a missing one is
// written from it. Empty when a builder folder cannot be had.
using BuilderTemplates = std::map<int32_t, std::unique_ptr<CSnippet>>;
BuilderTemplates LoadBuilderTemplates(const QString& root);
// A template's text as the builders use it: every CR LF made a single CR.
QByteArray BuilderText(const CSnippet& snippet);

// A folder of generated snippets.
struct SnippetGroup {
    QString name;
    std::vector<std::unique_ptr<CSnippet>> snippets;
};
// The configuration variables by category, and by scope.
std::vector<SnippetGroup> VariableSnippetsByCategory();
std::vector<SnippetGroup> VariableSnippetsByScope();
// The names of a tab-terminated list, up to its last tab; an empty name ends it.
QStringList TabTerminatedNames(const QString& list);
// The snippet offering a column of the active action.
std::unique_ptr<CSnippet> MakeColumnSnippet(const QString& column);
