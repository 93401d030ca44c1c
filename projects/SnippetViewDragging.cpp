// Dragging out of the Snippets pane, and moving and copying its items into the user's folders.

#include "projects/SnippetView.h"

#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"

#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <cerrno>
#include <cstdio>

namespace {

// Which pane a private drag came from: another editor's pane is another program.
QByteArray DragOrigin(const CSnippetView* view) {
    return QByteArray::number(qint64(::getpid())) + ':' + QByteArray::number(quintptr(view));
}

}  // namespace

QMimeData* CSnippetView::DragData(QTreeWidgetItem* item) const {
    if (item == nullptr || item->parent() == nullptr) return nullptr;
    auto* data = new QMimeData;
    data->setData(QLatin1String(kItemsMimeType), DragOrigin(this));
    if (IsSnippetItem(item)) {
        QString text;
        for (QTreeWidgetItem* selected : SelectedItems())
            if (const CSnippet* snippet = SnippetOf(selected)) text += snippet->GetDisplayText();
        data->setText(text);
    }
    return data;
}

bool CSnippetView::IsOwnDrag(const QMimeData* data) const {
    return data != nullptr && data->data(QLatin1String(kItemsMimeType)) == DragOrigin(this);
}

void CSnippetView::OnBeginDrag(QTreeWidgetItem* item) {
    QMimeData* data = DragData(item);
    if (data == nullptr) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The drag runs a loop of its own, under which no window closes.
    const CNestedLoop dragging;
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

QTreeWidgetItem* CSnippetView::CopySnippetItem(QTreeWidgetItem* target, QTreeWidgetItem* item) {
    const CSnippet* snippet = SnippetOf(item);
    if (snippet == nullptr) return nullptr;
    return CreateSnippetFile(FolderPathOf(target), MakeUniqueName(target, item->text(0)), snippet->GetText());
}

QTreeWidgetItem* CSnippetView::MoveSnippetItem(QTreeWidgetItem* target, QTreeWidgetItem* item) {
    CSnippet* snippet = SnippetOf(item);
    if (snippet == nullptr) return nullptr;
    // The window showing the snippet closes first: closing writes what the user sees into the snippet,
    // which the move then carries. A window that stays open keeps the snippet where it is.
    if (View* view = snippet->GetOpenView())
        if (MdiChildFrame* frame = view->ParentFrame(); frame != nullptr && !frame->close()) return nullptr;
    QTreeWidgetItem* copy = CopySnippetItem(target, item);
    if (copy == nullptr) return nullptr;
    if (QFile::remove(snippet->GetFilePath())) DeleteItem(item);
    return copy;
}

QTreeWidgetItem* CSnippetView::MoveFolderItem(QTreeWidgetItem* target, QTreeWidgetItem* item) {
    const QString name = MakeUniqueName(target, item->text(0));
    const QString newPath = FolderPathOf(target) + name;
    QString oldPath = FolderPathOf(item);
    oldPath.chop(1);
    if (std::rename(QFile::encodeName(oldPath).constData(), QFile::encodeName(newPath).constData()) != 0) {
        ReportDirectoryError(errno, newPath);
        return nullptr;
    }
    return ReloadMovedFolder(item, name, newPath + QLatin1Char('/'), target);
}

QTreeWidgetItem* CSnippetView::CopyFolderItem(QTreeWidgetItem* target, QTreeWidgetItem* item) {
    const QString name = MakeUniqueName(target, item->text(0));
    const QString path = FolderPathOf(target) + name;
    if (!QDir().mkdir(path)) return nullptr;
    QTreeWidgetItem* copy = AddFolderItem(name, path + QLatin1Char('/'), target);
    CopyFolderContents(copy, item);
    return copy;
}

void CSnippetView::CopyFolderContents(QTreeWidgetItem* target, QTreeWidgetItem* item) {
    // The children as they are now: the copies join the target, never the source.
    QList<QTreeWidgetItem*> children;
    for (int index = 0; index < item->childCount(); ++index) children << item->child(index);
    for (QTreeWidgetItem* child : children) {
        if (IsSnippetItem(child))
            CopySnippetItem(target, child);
        else
            CopyFolderItem(target, child);
    }
}
