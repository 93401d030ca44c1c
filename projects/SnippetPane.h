#pragma once

// The Snippets tab of the Workspace bar: the snippet tree in a frame that receives its notices, and what
// the bar, the builders and the HTML window ask of it.

#include "platform/WindowMessages.h"
#include "shell/services/SnippetServices.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <QWidget>
#include <memory>

class CSnippetView;

class CSnippetPane : public QWidget, public IWorkspaceTree, public ISnippetView, public IMessageHandler {
  public:
    explicit CSnippetPane(QWidget* parent = nullptr);
    ~CSnippetPane() override;

    CSnippetView& View() const { return *view_; }

    QWidget* Widget() override { return this; }
    void ShowSelectionProperties() override;
    void BuildContextMenu(QMenu& menu) override;
    QRect LastSelectedItemRect() const override;
    bool IsItemAt(const QPoint& point) const override;
    void ClearSelection() override;
    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

    bool GetSnippetText(int32_t resourceId, QByteArray& text) const override;
    void ClearColumnSnippets() override;
    void FillColumnSnippets(const QStringList& columns) override;

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override;

  private:
    CSnippetView* view_;
};

// The factory the program hands to the Workspace bar.
std::unique_ptr<IWorkspaceTree> MakeSnippetPane(QWidget* parent);
