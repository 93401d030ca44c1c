#pragma once

#include "shell/PropertyPage.h"

#include <QString>
#include <array>
#include <vector>

class CActionMatch;
class CLimitedTextEdit;
class IActionsWindow;
class QCheckBox;
class QLabel;
class QLineEdit;
class TQueryDocument;

// Base of the pages that show the properties of an application file as a whole. The owner (the action tree
// window of the open file, or the project view) sets the fields and the editable flag, then calls
// LoadFromObject. Edits go straight into the file in memory and mark the window that shows it modified.
class CPropertyFilePageBase : public CPropertyDlgPage {
  public:
    using CPropertyDlgPage::CPropertyDlgPage;

    // The file in memory; not owned, may be none.
    void SetDocument(TQueryDocument* document) { document_ = document; }
    // The window that shows the file; not owned, none when the file is not open.
    void SetWindow(IActionsWindow* window) { window_ = window; }
    void SetFileName(const QString& fileName) { fileName_ = fileName; }
    void SetPath(const QString& path) { path_ = path; }
    const QString& GetPath() const { return path_; }

    // Copies the file's properties into the page's fields; nothing without a file.
    virtual void LoadFromObject() {}
    // Shows a match that find or replace found in one of the page's properties.
    virtual void ShowMatch(const CActionMatch&) {}
    bool OnSetActive() override;

  protected:
    void MarkWindowModified();
    // The file name beside "File Name:", first on every page; the caller adds the page's own controls.
    void AddFileNameRow();

    TQueryDocument* document_ = nullptr;
    IActionsWindow* window_ = nullptr;
    QString fileName_;
    QString path_;
    QLabel* fileNameText_ = nullptr;
};

// General: title, author, version and the debug flag.
class CPropertyFilePage1 : public CPropertyFilePageBase {
  public:
    static constexpr int kTextLimit = 80;

    CPropertyFilePage1();

    void SetLastModified(const QString& text) { lastModified_ = text; }
    void LoadFromObject() override;
    void UpdateControls() override;
    // Only the title (11), author (12) and version (13) are shown here.
    void ShowMatch(const CActionMatch& match) override;
    EditReplacement ReplaceMatch(const CActionMatch& match, const QString& replacement);

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;
    // Tab leaving an edit first clears its selection.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The title, author and version, in this order.
    static constexpr int kTextCount = 3;
    // The index of the text with the property id; -1 for another id.
    static int TextIndex(int32_t propertyId);
    void OnDebugClicked();
    void OnTextEdited(int index);

    int debug_ = 0;
    std::array<QString, kTextCount> texts_;
    QString lastModified_;
    QLabel* lastModifiedText_ = nullptr;
    QCheckBox* debugBox_ = nullptr;
    std::array<QLineEdit*, kTextCount> textEdits_{};
};

// Comments: the file's comment.
class CPropertyFilePage2 : public CPropertyFilePageBase {
  public:
    static constexpr int kCommentsLimit = 1024;

    CPropertyFilePage2();

    void LoadFromObject() override;
    void UpdateControls() override;
    void ShowMatch(const CActionMatch& match) override;
    EditReplacement ReplaceMatch(const QString& replacement);

  protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    void OnCommentsEdited();

    QString comments_;
    CLimitedTextEdit* commentsEdit_ = nullptr;
};

// Advanced: the file's signature of up to three letters, digits or blanks.
class CPropertyFilePage3 : public CPropertyFilePageBase {
  public:
    static constexpr int kSignatureLimit = 3;

    CPropertyFilePage3();

    void LoadFromObject() override;
    void UpdateControls() override;

  protected:
    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    void OnSignatureEdited();

    QString astSignature_;
    QLineEdit* signatureEdit_ = nullptr;
};

// Read-only pages of the other items of a project: texts beside their labels, which the project view fills.
class CProjectItemPage : public CPropertyDlgPage {
  public:
    bool OnSetActive() override;

  protected:
    struct Row {
        const char* label;
        int controlId;
        QString* field;
    };
    CProjectItemPage(ResourceId templateId, std::vector<Row> rows);

    void CreateControls() override;
    void DoDataExchange(DataExchange& dx) override;

  private:
    std::vector<Row> rows_;
    std::vector<QLabel*> texts_;
};

// A project file that is not an application file.
class CPropertyNonVafFilePage : public CProjectItemPage {
  public:
    CPropertyNonVafFilePage();

    QString fileName;
    QString fileSize;
    QString lastModified;
    QString fileLocation;
    QString openWith;
};

class CPropertyFolderItemPage : public CProjectItemPage {
  public:
    CPropertyFolderItemPage();

    QString folderName;
    QString numberOfItems;
};

class CPropertyRootItemPage : public CProjectItemPage {
  public:
    CPropertyRootItemPage();

    QString projectName;
    QString numberOfItems;
    QString lastModified;
};
