#pragma once

// The pages the Properties bar shows for the Snippets pane's selection: a snippet's name, size and file,
// and a folder's name and path. Standard and generated items show "Built In" as their location.

#include "shell/FilePropertyPages.h"

#include <QString>

class CSnippet;

class CSnippetProperties : public CProjectItemPage {
  public:
    CSnippetProperties();

    void SetSnippet(const CSnippet& snippet);
    BarSize GetBarSize() const override { return BarSize::Snippet; }

    QString name;
    QString size;
    QString location;
};

class CSnippetFolderProperties : public CProjectItemPage {
  public:
    CSnippetFolderProperties();

    // An empty path shows "Built In".
    void SetFolder(const QString& label, const QString& folderPath);
    BarSize GetBarSize() const override { return BarSize::SnippetFolder; }

    QString name;
    QString location;
};
