#pragma once

// The Snippets pane's tree: Column Snippets, My Snippets (the user's folders and snippet files), Standard
// Snippets (the built-in ones by category), Builder Snippets (the builders' templates) and Configuration
// Variables. The user part follows the disk through the pane's own operations.

#include "controls/TreeCtrlEx.h"
#include "platform/CommandTarget.h"
#include "projects/SnippetSources.h"
#include "shell/PropertyPage.h"

#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CSnippetFolderProperties;
class CSnippetProperties;
class CSnippetViewDropTarget;
class QMenu;
class QMimeData;

class CSnippetView : public CTreeCtrlEx, public CommandTarget {
  public:
    // The item kinds, by the image they show.
    enum Image {
        kMySnippetsImage = 1,
        kStandardImage,
        kFolderImage,
        kSnippetImage,
        kBuilderImage,
        kConfigImage
    };
    // Tool tips show at most this many characters of a text before "...".
    static constexpr int kToolTipLength = 77;
    // The private drag format of items dragged inside the pane.
    static constexpr char kItemsMimeType[] = "application/x-vessa-snippet-items";

    explicit CSnippetView(QWidget* parent = nullptr);
    ~CSnippetView() override;

    // Builds the tree from the resources, the snippet folders and the generated lists.
    void Create();

    const QString& SnippetRoot() const { return root_; }
    QTreeWidgetItem* ColumnSnippetsItem() const { return columnSnippets_; }
    QTreeWidgetItem* MySnippetsItem() const { return mySnippets_; }
    QTreeWidgetItem* StandardSnippetsItem() const { return standardSnippets_; }
    QTreeWidgetItem* BuilderSnippetsItem() const { return builderSnippets_; }
    QTreeWidgetItem* ConfigurationItem() const { return configuration_; }

    static int ItemImage(const QTreeWidgetItem* item);
    static CSnippet* SnippetOf(const QTreeWidgetItem* item);
    static QString FolderPathOf(const QTreeWidgetItem* item);
    static bool IsSnippetItem(const QTreeWidgetItem* item) { return ItemImage(item) == kSnippetImage; }
    QTreeWidgetItem* FindFolderItem(const QString& path) const;
    QTreeWidgetItem* FindSnippetItem(const QString& filePath) const;
    QTreeWidgetItem* FindChild(QTreeWidgetItem* parent, const QString& text) const;
    // My Snippets itself or an item below it.
    bool IsUserItem(const QTreeWidgetItem* item) const;
    bool IsUserFolder(const QTreeWidgetItem* item) const { return IsUserItem(item) && !IsSnippetItem(item); }
    QList<QTreeWidgetItem*> SelectedItems() const;

    bool GetSnippetText(int32_t resourceId, QByteArray& text) const;
    void FillColumnSnippets(const QStringList& columns);
    void DeleteChildItems(QTreeWidgetItem* item);

    bool IsNameFreeInFolder(const QString& folderPath, const QString& name) const;
    QString MakeUniqueNameInFolder(const QString& folderPath, const QString& name) const;
    QString MakeUniqueName(QTreeWidgetItem* parent, const QString& name) const;

    QTreeWidgetItem* AddFolderItem(const QString& name, const QString& path, QTreeWidgetItem* parent,
                                   int image = kFolderImage);
    QTreeWidgetItem* AddSnippetItem(std::unique_ptr<CSnippet> snippet, QTreeWidgetItem* parent);
    QTreeWidgetItem* LoadFolder(const QString& name, const QString& path, QTreeWidgetItem* parent);
    // A new snippet file in the folder (never over an existing file); null when it cannot be written.
    QTreeWidgetItem* CreateSnippetFile(const QString& folderPath, const QString& name,
                                       const QByteArray& text);
    void ExpandToItem(QTreeWidgetItem* item);
    void SelectItem(QTreeWidgetItem* item);
    void UpdateLocationText(CSnippet& snippet) const;

    void OpenSnippet(QTreeWidgetItem* item);
    void InsertSelectedSnippets();
    // The selected snippets' texts joined, in tree order.
    QByteArray SelectedSnippetsText() const;
    void DeleteSelected();
    void OnNewFolder();
    void OnNewSnippet();

    // In-place renaming; the tree never takes the edited text itself.
    bool OnBeginLabelEdit(QTreeWidgetItem* item);
    void OnEndLabelEdit(QTreeWidgetItem* item, const QString& text);
    bool IsLabelEditing() const { return labelEditing_; }
    void BeginRename(QTreeWidgetItem* item);
    bool RenameSnippetItem(QTreeWidgetItem* item, const QString& name);
    bool RenameFolderItem(QTreeWidgetItem* item, const QString& name);
    // The folder item, renamed or moved on disk to the path (ending with '/'), loaded anew under the parent;
    // the windows open on its snippets stay open on them at their new paths.
    QTreeWidgetItem* ReloadMovedFolder(QTreeWidgetItem* item, const QString& name, const QString& path,
                                       QTreeWidgetItem* parent);
    // The window shows the snippet, saved to its file.
    void ShowSnippetIn(CSnippet& snippet, View* view);

    void ShowProperties(bool toggle);
    void OnSelectionChanged();
    CSnippetProperties* SnippetPage() const;
    CSnippetFolderProperties* FolderPage() const;

    QString ToolTipText(const QTreeWidgetItem* item) const;
    void BuildContextMenu(QMenu& menu);

    // Dragging and dropping.
    QMimeData* DragData(QTreeWidgetItem* item) const;
    void OnBeginDrag(QTreeWidgetItem* item);
    bool IsOwnDrag(const QMimeData* data) const;
    CSnippetViewDropTarget* DropTarget() const { return dropTarget_.get(); }
    QTreeWidgetItem* MoveSnippetItem(QTreeWidgetItem* target, QTreeWidgetItem* item);
    QTreeWidgetItem* MoveFolderItem(QTreeWidgetItem* target, QTreeWidgetItem* item);
    QTreeWidgetItem* CopySnippetItem(QTreeWidgetItem* target, QTreeWidgetItem* item);
    QTreeWidgetItem* CopyFolderItem(QTreeWidgetItem* target, QTreeWidgetItem* item);
    void CopyFolderContents(QTreeWidgetItem* target, QTreeWidgetItem* item);

  protected:
    bool viewportEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    class LabelDelegate;

    void RegisterCommands();
    QTreeWidgetItem* AddCategory(ResourceId nameId, int image, const QString& path, QTreeWidgetItem* parent);
    void FillStandardSnippets();
    void AddBuilderSnippets();
    void AddConfigurationVariables();
    void AddSnippetGroups(std::vector<SnippetGroup> groups, QTreeWidgetItem* parent);
    QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, QTreeWidgetItem* item);
    void DeleteItem(QTreeWidgetItem* item);
    // Takes the snippet away from its item.
    static std::unique_ptr<CSnippet> TakeSnippet(QTreeWidgetItem* item);
    bool DeleteSnippetItem(QTreeWidgetItem* item);
    bool DeleteFolderItem(QTreeWidgetItem* item);
    bool DeleteFolderContent(const QString& path);
    bool CanDeleteSelection() const;
    bool CanEditSelection() const;
    bool CanInsert() const;
    QWidget* ActiveEditorView() const;
    void CopySelectedToClipboard();
    void ReportDirectoryError(int error, const QString& newPath);
    void EnsurePaneShown();

    QString root_;
    BuilderTemplates builderTemplates_;
    QTreeWidgetItem* columnSnippets_ = nullptr;
    QTreeWidgetItem* mySnippets_ = nullptr;
    QTreeWidgetItem* standardSnippets_ = nullptr;
    QTreeWidgetItem* builderSnippets_ = nullptr;
    QTreeWidgetItem* configuration_ = nullptr;
    std::vector<std::pair<int32_t, QTreeWidgetItem*>> categories_;
    std::unique_ptr<CSnippetViewDropTarget> dropTarget_;
    std::unique_ptr<OwnedPropertyPage<CSnippetProperties>> snippetPage_;
    std::unique_ptr<OwnedPropertyPage<CSnippetFolderProperties>> folderPage_;
    QString labelAtEditStart_;
    bool labelEditing_ = false;
    bool suppressProperties_ = false;
};
