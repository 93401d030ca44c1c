/*
 * Puts the snippet tree into a frame and passes the requests of the bar and the builders on to it.
 * Commands, menus and snippet texts go straight to the view, while points and rectangles are
 * converted between the pane and the tree's viewport. Notices run the other way: the tree's come
 * to the frame, which hands a drag's start back to the view.
 */
#include "projects/SnippetPane.h"

#include "projects/SnippetView.h"

#include <QVBoxLayout>

CSnippetPane::CSnippetPane(QWidget* parent) : QWidget(parent), view_(new CSnippetView(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setFocusProxy(view_);
    view_->Create();
}

CSnippetPane::~CSnippetPane() = default;

void CSnippetPane::ShowSelectionProperties() {
    view_->OnSelectionChanged();
}

void CSnippetPane::BuildContextMenu(QMenu& menu) {
    view_->BuildContextMenu(menu);
}

// Item rectangles are relative to the viewport, so its origin, mapped to the pane, is added. With
// nothing selected the rectangle is null.
QRect CSnippetPane::LastSelectedItemRect() const {
    QTreeWidgetItem* last = nullptr;
    for (QTreeWidgetItem* item : view_->SelectedItems()) last = item;
    if (last == nullptr) return QRect();
    return view_->visualItemRect(last).translated(view_->viewport()->mapTo(this, QPoint()));
}

bool CSnippetPane::IsItemAt(const QPoint& point) const {
    return view_->itemAt(view_->viewport()->mapFrom(this, point)) != nullptr;
}

void CSnippetPane::ClearSelection() {
    view_->ClearSelection(1);
}

bool CSnippetPane::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    return view_->OnCmdMsg(id, pass, ui);
}

bool CSnippetPane::GetSnippetText(int32_t resourceId, QByteArray& text) const {
    return view_->GetSnippetText(resourceId, text);
}

void CSnippetPane::ClearColumnSnippets() {
    view_->DeleteChildItems(view_->ColumnSnippetsItem());
}

void CSnippetPane::FillColumnSnippets(const QStringList& columns) {
    view_->FillColumnSnippets(columns);
}

// The tree's notices: a drag it started.
bool CSnippetPane::OnWindowMessage(uint32_t message, WPARAM, LPARAM lParam, LRESULT& answer) {
    if (message != WM_NOTIFY) return false;
    const auto* notice = reinterpret_cast<const NMTREEVIEW*>(lParam);
    // A notice of another sender is left unhandled; one of the tree counts as handled even when it
    // starts no drag.
    if (notice == nullptr || notice->from != view_) return false;
    if (notice->code == TVN_BEGINDRAG) view_->OnBeginDrag(notice->itemNew.item);
    answer = 0;
    return true;
}

std::unique_ptr<IWorkspaceTree> MakeSnippetPane(QWidget* parent) {
    return std::make_unique<CSnippetPane>(parent);
}
