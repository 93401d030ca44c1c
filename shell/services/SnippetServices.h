#pragma once

#include <QByteArray>
#include <QStringList>
#include <cstdint>

// What the builders and the HTML window ask of the Snippets pane. The pane (a tree of the Workspace bar)
// implements it; the application hands it out while the pane exists (CAdminApplication::GetSnippetView).
class ISnippetView {
  public:
    virtual ~ISnippetView() = default;

    // The builder template of the resource id (6300 to 6302, 6400 to 6409), every line end a single CR;
    // false, with the text left alone, for any other id.
    virtual bool GetSnippetText(int32_t resourceId, QByteArray& text) const = 0;
    // Column Snippets: emptied, and filled with the columns of the active action, in order.
    virtual void ClearColumnSnippets() = 0;
    virtual void FillColumnSnippets(const QStringList& columns) = 0;
};

// The running application's Snippets pane; null while there is none.
ISnippetView* ApplicationSnippetView();
