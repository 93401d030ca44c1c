#pragma once

#include "platform/CommandTarget.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class CProjectView;
class CVessaDocument;
class CSourceControl;
class QWidget;

// The source-control commands of the main frame over the files selected in the Project pane: which files
// each command takes, what the user is asked, how a project is connected to a provider and what is
// reported. The project tree uses the same operations for its menu, its boxes and its offers.
class CSourceControlCommands : public CommandTarget {
  public:
    using ProjectViewSource = std::function<CProjectView*()>;
    // The frame window owns the provider's dialogs; the project tree is asked for each command.
    CSourceControlCommands(CSourceControl& client, QWidget* frame, ProjectViewSource projectView);

    CSourceControl& Client() const { return client_; }
    void SetFrame(QWidget* frame) { frame_ = frame; }
    // Index 0 get, 1 check out, 2 check in, 3 undo check out, 4 add, 5 remove: as the menu runs them.
    void RunSourceControlCommand(int index);
    int CollectSourceControlFiles(int32_t command, QStringList& files, std::vector<int32_t>* selection,
                                  bool useProviderList);
    int FilterFilesByProvider(int32_t command, QStringList& files);
    int GetLatestFiles(const QStringList& files, int32_t* selection, bool prompt, bool reload);
    int CheckOutFiles(const QStringList& files, int32_t* selection, bool prompt, bool reload);
    int CheckInFiles(const QStringList& files, int32_t* selection, bool prompt, bool reload);
    int UndoCheckOutFiles(const QStringList& files, int32_t* selection, bool prompt, bool reload);
    int AddFilesToSourceControl(const QStringList& files, int32_t* selection, bool prompt, bool reload);
    int RemoveFilesFromSourceControl(const QStringList& files, bool reload);
    int OpenSourceControlProject(const QString& provider, const QString& projectFile, const QString& user,
                                 const QString& projectName, const QString& auxPath, bool createIfNew,
                                 bool quiet, bool force);
    int CloseSourceControlProject();
    int RunSourceControlBrowser(const QStringList* files);
    int RefreshProjectSourceStatus();
    // The files' windows take their new attributes at once; the reload of those changed on disk (with reload,
    // of those holding unsaved edits too) is offered once the handler that ran the command has returned. The
    // project pane shows the files' status.
    void AfterSourceControlCommand(const QStringList& files, bool reload);

    // The "Source Control" settings.
    static int32_t ReadSetting(uint32_t valueId, int32_t defaultValue);
    static QString ReadTextSetting(uint32_t valueId);

  private:
    // The menu's commands and their enabling.
    void RegisterCommands();
    enum class FileCommand { Get, CheckOut, CheckIn, UndoCheckOut };
    int RunFileCommand(FileCommand command, const QStringList& files, int32_t* selection, bool prompt,
                       bool reload);
    // True, with the check-in asked again once they are through, while some of the documents are written.
    bool CheckInAfterWrites(const QList<CVessaDocument*>& documents, const QStringList& files,
                            const int32_t* selection, bool prompt, bool reload);
    void RunMenuCommand(int index);
    // The project file leaves source control: its properties go, the file keeps its attributes.
    void DropProjectBinding(CProjectView& view);
    // Chooses every file of the project, adding those the list lacks, each flag kept beside its file.
    static void ChooseWholeProject(const CProjectView& view, QStringList& files, std::vector<int32_t>& flags);
    bool ReconnectProjectFile(const QString& projectFile, QString& keptCopy);
    QStringList SelectedFiles() const;

    CSourceControl& client_;
    QWidget* frame_;
    ProjectViewSource projectView_;
};

// The program's one set of commands (null while there is none): the project tree reaches them here.
void SetSourceControlCommands(CSourceControlCommands* commands);
CSourceControlCommands* GetSourceControlCommands();
