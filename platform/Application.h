#pragma once

#include "platform/CommandTarget.h"
#include "platform/OpenRead.h"
#include "platform/RecentFileList.h"

#include <QList>
#include <QString>
#include <memory>

class DialogFontFollower;
class FocusReturn;
class DocTemplate;
class Document;
class MdiFrameWindow;
class QObject;

// The program's one application object: it owns the registered document templates, opens documents
// through them, keeps the recent-file list and runs the idle steps. Commands that no window handles end here.
class Application : public CommandTarget {
  public:
    Application();
    virtual ~Application();

    // The application object while one exists.
    static Application* Instance();

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance();
    // One idle step; idle steps continue (count + 1) while it returns true. The first step refreshes the
    // state of every command.
    virtual bool OnIdle(int count);

    // Opens a path through the template that suits it best; a file already open is activated instead.
    virtual Document* OpenDocumentFile(const QString& path, OpenRead read = OpenRead::kWhole);
    virtual void AddToRecentFileList(const QString& path);

    // Registered templates are offered every path and saved by SaveAllModified; the application owns them.
    void AddDocTemplate(DocTemplate* docTemplate);
    const QList<DocTemplate*>& DocTemplates() const { return templates_; }
    // Asks every modified document of the registered templates; false when the user cancelled.
    virtual bool SaveAllModified();
    void CloseAllDocuments();

    MdiFrameWindow* MainFrame() const;
    void SetMainFrame(MdiFrameWindow* frame);

    RecentFileList& RecentFiles() { return recentFiles_; }
    // Loads the recent-file list of the given size from the registry key (HKEY_CURRENT_USER).
    void LoadStdProfileSettings(const QString& registryKey, int recentFileCount);

    // Runs the idle steps whenever the event loop is about to wait.
    void StartIdleProcessing();

    bool OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) override;

  protected:
    // Asks each of the documents that is still open when its turn comes; false when the user cancelled. A
    // question's loop can close any document.
    static bool SaveModifiedDocuments(const QList<Document*>& documents);

  private:
    void RunIdleSteps();

    QList<DocTemplate*> templates_;
    RecentFileList recentFiles_;
    MdiFrameWindow* mainFrame_ = nullptr;
    std::unique_ptr<QObject> idleConnection_;
    std::unique_ptr<FocusReturn> focusReturn_;
    std::unique_ptr<DialogFontFollower> dialogFontFollower_;
    int idleCount_ = 0;
    bool inIdle_ = false;
};
