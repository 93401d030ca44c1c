#pragma once

// "New Snippet": the name of a new snippet of the user's and the folder of My Snippets to create it in.

#include <QDialog>
#include <QString>
#include <map>

class CSnippetView;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

class CNewSnippetDialog : public QDialog {
  public:
    static constexpr int kNameLimit = 255;

    // An empty folder path starts in My Snippets.
    CNewSnippetDialog(const QString& snippetRoot, CSnippetView* snippetView, const QString& folderPath,
                      QWidget* parent = nullptr);

    // The folder chosen, ending in "/", once the dialog has closed.
    const QString& GetFolderPath() const { return folderPath_; }
    const QString& GetName() const { return name_; }

    // Fills the folder tree and selects the chosen folder; runs when the dialog is first shown.
    void OnInitDialog();
    QLineEdit* NameEdit() const { return nameEdit_; }
    QTreeWidget* FolderTree() const { return folderTree_; }

    void accept() override;
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void AddFolders(QTreeWidgetItem* parent, const QString& path);
    void OnNameChanged(const QString& text);
    QString SelectedFolderPath() const;

    QString root_;
    CSnippetView* snippetView_;
    QString folderPath_;
    QString name_;
    QString previousName_;
    std::map<QString, QTreeWidgetItem*> folderItems_;
    QLineEdit* nameEdit_;
    QTreeWidget* folderTree_;
    bool initialized_ = false;
};
