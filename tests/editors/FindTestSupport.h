#pragma once

// The program with the text editor, the HTML window and actions windows, and a project of files on disk as
// the project pane would hand them to Find and Replace.

#include "shell/AppTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>

#include "actions/ActionItem.h"
#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "editors/EditorWindows.h"
#include "editors/FindDialog.h"
#include "editors/ReplaceDialog.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "platform/DialogControls.h"
#include "platform/FileDialog.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/services/ProjectServices.h"

class FakeProjectFiles : public IProjectFiles {
  public:
    std::vector<ProjectFileItem> GetApplicationFileItems() override { return {}; }
    std::vector<ProjectFileItem> GetSearchableFileItems() override { return items; }
    QString ProjectFilePath() const override { return projectPath; }
    void Add(const QString& path, ProjectFileKind kind, QWidget* view = nullptr) {
        items.push_back(ProjectFileItem{QFile::encodeName(path).toStdString(), kind, view});
    }
    std::vector<ProjectFileItem> items;
    QString projectPath;
};

class FindTest : public StartedAppTest {
  protected:
    void SetUp() override {
        RegisterActionResources();  // the texts of a replacement an action's field refuses
        InstallEditorWindows();
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        StartedAppTest::SetUp();
    }
    void TearDown() override {
        SetProjectFiles(nullptr);
        MessageBoxRecorder discard;
        StartedAppTest::TearDown();
        SetApplicationFileViewFactory(nullptr);
        RemoveEditorWindows();
    }

    CTextEditDocument* OpenText(const QString& name, const QByteArray& bytes) {
        return dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(WriteFile(name, bytes)));
    }
    static CTextEditView& ViewOf(Document* document) {
        return *dynamic_cast<CTextEditView*>(document->Views().first());
    }
    // A pipe at path, made if it is not there, held open for writing through the descriptor returned, so
    // that a read of it waits until that closes.
    static int HeldPipe(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        if (!QFileInfo::exists(path)) {
            EXPECT_EQ(mkfifo(name.constData(), 0600), 0);
        }
        const int writer = open(name.constData(), O_RDWR);
        EXPECT_GE(writer, 0);
        return writer;
    }
    // The text file opened with its read in the background, as the program opens it.
    CTextEditDocument* OpenInBackground(const QString& path) {
        return dynamic_cast<CTextEditDocument*>(application_->OpenDocumentFile(path, OpenRead::kInBackground));
    }
    CWinQueryDocument* OpenShop() {
        QFile fixture(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/actions/shop.vaf"));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        return dynamic_cast<CWinQueryDocument*>(
            application_->OpenDocumentFile(WriteFile("shop.vaf", fixture.readAll())));
    }
    static CActionsWindow* ActionsWindowOf(Document* document) {
        return dynamic_cast<CActionsWindow*>(document->Views().first());
    }
    static CActionItem* ItemNamed(CActionsWindow& window, const QString& name) {
        for (CActionItem* item : window.GetActionItemList())
            if (item->GetName() == name) return item;
        return nullptr;
    }
    // The editor's selection in its own characters.
    static QString Selected(CTextEditWindow& editor) { return editor.selectedText(); }
    static void SetText(CFindDialog& dialog, int id, const QString& text) {
        static_cast<QLineEdit*>(FindControl(&dialog, id))->setText(text);
    }
    // The dialog over the project's files, with no window in front, and the text to find.
    void StartInProject(CFindDialog& dialog, const QString& find) { StartInProject(dialog, find, project_); }
    void StartInProject(CFindDialog& dialog, const QString& find, FakeProjectFiles& project) {
        SetProjectFiles(&project);
        dialog.SetSearchScope(nullptr, nullptr, nullptr);
        dialog.OnInitDialog();
        SetText(dialog, find_control::kFindText, find);
    }
    // Find Next over the project's files clicked in a new dialog, found busy, its button turned to Stop.
    std::unique_ptr<CFindDialog> StartBusyInProject(const QString& find, int filesListedPerSlice = 0) {
        auto dialog = std::make_unique<CFindDialog>();
        if (filesListedPerSlice > 0) dialog->SetFilesListedPerSlice(filesListedPerSlice);
        StartInProject(*dialog, find);
        dialog->OnFindTextChanged();
        FindNextButton(*dialog)->click();
        EXPECT_TRUE(dialog->IsBusy());
        EXPECT_EQ(FindNextButton(*dialog)->text(), "&Stop");
        return dialog;
    }
    static QPushButton* FindNextButton(CFindDialog& dialog) {
        return static_cast<QPushButton*>(FindControl(&dialog, find_control::kFindNext));
    }
    // Replace All of find by replacement over the project's files, begun.
    void StartReplaceAllInProject(CReplaceDialog& dialog, const QString& find, const QString& replacement) {
        StartInProject(dialog, find);
        SetText(dialog, find_control::kReplaceText, replacement);
        dialog.OnReplaceAll();
    }
    static void Check(CFindDialog& dialog, int id, bool on = true) {
        static_cast<QAbstractButton*>(FindControl(&dialog, id))->setChecked(on);
    }
    // The first open window of the kind.
    template <typename Window>
    Window* FindOpenWindow() const {
        for (QWidget* widget : frame_->MdiArea()->findChildren<QWidget*>())
            if (auto* window = dynamic_cast<Window*>(widget)) return window;
        return nullptr;
    }
    int OpenWindowCount() const { return int(frame_->MdiArea()->subWindowList().size()); }

    FakeProjectFiles project_;
};
