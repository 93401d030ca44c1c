#pragma once

#include "platform/NestedLoop.h"
#include "platform/Resources.h"
#include "platform/scc/SccInterfaces.h"
#include "shell/services/SourceControlServices.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class CSourceControl;
class QWidget;

// One file's status word as the provider last reported it; -1 when unknown.
class CSourceControlFileStatus {
  public:
    CSourceControlFileStatus(QString path, int32_t status) : path(std::move(path)), status(status) {}
    virtual ~CSourceControlFileStatus() = default;

    QString path;
    int32_t status = -1;
};

// The status words of every file ever asked about, so that menu updates need not call the provider. An
// entry lives as long as the cache; each refresh overwrites its status.
class CSourceControlStatusCache {
  public:
    explicit CSourceControlStatusCache(CSourceControl& owner) : owner_(owner) {}

    CSourceControlFileStatus* Find(const QString& path) const;
    int32_t GetStatus(const QString& path);
    // False when the array could not be made; out gets one status per file, -1 for an unknown one.
    bool GetStatuses(const QStringList& files, std::vector<int32_t>& out);
    // The files (every cached path when null) asked about again; the number asked about.
    int Refresh(const QStringList* files);

  private:
    void Store(const QString& path, int32_t status);

    CSourceControl& owner_;
    std::vector<std::unique_ptr<CSourceControlFileStatus>> entries_;
};

// The editor's door to version control: the component library loaded from the path the program hands over,
// its calls in the editor's terms, and the status cache.
class CSourceControl : public ISourceControl {
  public:
    // The component library's path; an empty path means no component.
    explicit CSourceControl(QString componentPath);
    ~CSourceControl() override;
    CSourceControl(const CSourceControl&) = delete;
    CSourceControl& operator=(const CSourceControl&) = delete;

    // ---- The component ----
    // Reads the component's library on the calling thread, any thread, so that Connect finds it loaded.
    void LoadLibraryAhead() const;
    bool Connect() override;
    bool Disconnect() override;
    bool IsConnected() const { return component_ != nullptr; }
    int32_t Initialize(const QString& provider, QWidget* window, ResourceId callerId, int32_t* projectOpen,
                       int32_t flag);
    int32_t Initialize(const QString& provider, QWidget* window, const QString& callerName,
                       int32_t* projectOpen, int32_t flag);
    int32_t Uninitialize(int32_t flag);
    int32_t OpenProject(QWidget* window, QString& user, QString& projectName, const QString& localFolder,
                        QString& auxPath, const QString& comment, scc::TextOutCallback callback,
                        int32_t flags);
    int32_t CloseProject(int32_t flag);
    int32_t GetProjectPath(QWidget* window, QString& user, QString& projectName, QString& localPath,
                           QString& auxPath, bool allowChangePath, int32_t* isNew);

    // ---- Commands over files ----
    int32_t GetLatest(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                      int32_t options, void* commandOptions);
    int32_t CheckOut(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                     QString& comment, int32_t options, void* commandOptions);
    int32_t CheckIn(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                    QString& comment, int32_t options, void* commandOptions);
    int32_t UndoCheckOut(QWidget* window, const QStringList& files, int32_t* selection, bool silent,
                         int32_t options, void* commandOptions);
    int32_t Add(QWidget* window, const QStringList& files, int32_t* selection, bool silent, QString& comment,
                const int32_t* fileOptions, void* commandOptions);
    int32_t Remove(QWidget* window, const QStringList& files, const QString& comment, int32_t options,
                   void* commandOptions);
    int32_t RunProvider(QWidget* window, const QStringList* files);
    int32_t GetCommandOptions(QWidget* window, int32_t command, void** commandOptions);
    int32_t PopulateList(int32_t command, QStringList& files, scc::PopulateCallback callback, void* data,
                         int32_t* statuses, int32_t options);
    int32_t QueryInfo(const QStringList& files, int32_t* statuses);
    // The callback that lets the provider adjust a QStringList of files.
    static int32_t PopulateListCallback(void* data, int32_t addOrKeep, int32_t status, const char* file);

    // ---- Providers ----
    int GetProviderCount() override;
    int GetProviderNames(QStringList& names);
    QStringList GetProviderNames() override;
    bool GetCurrentProviderName(QString& name);
    // The component's text for a code: 1 with it, 0 without the dialog interface, -29 without a component.
    int GetErrorText(int32_t code, QString& text);
    QString GetErrorText(int32_t answer) override;

    // ---- Status ----
    int32_t GetFileStatus(const QString& path) const;
    bool IsFileControlled(const QString& path) const override;
    bool IsCheckedOutByUser(const QString& path) const override;
    bool CanCheckOut(const QString& path) const override;
    int32_t FileHasStatus(const QString& path, int32_t mask) const;
    int32_t AnyFileHasStatus(const QStringList& files, int32_t mask) const;
    int32_t AllFilesHaveStatus(const QStringList& files, int32_t mask) const;
    bool AnyFileCheckedOutByUser(const QStringList& files) const;
    bool AnyControlledNoneDeleted(const QStringList& files) const;
    bool NotAllControlled(const QStringList& files) const;
    int RefreshStatus(const QStringList* files);
    CSourceControlStatusCache& StatusCache() const { return cache_; }

    // ---- State ----
    bool IsInitialized() const { return initialized_; }
    bool IsProjectOpen() const { return projectOpen_; }
    int32_t Capabilities() const { return capabilities_; }
    const QString& ProviderName() const { return providerName_; }
    int32_t CheckOutCommentLength() const { return checkOutCommentLength_; }
    int32_t CommentLength() const { return commentLength_; }

    // ---- What the shell asks ----
    int CloseProject() override;
    bool IsActive() const override { return component_ && projectOpen_; }
    bool CheckOutFiles(const QStringList& paths, const QString& comment, bool prompt, bool refresh) override;
    bool IsProviderInitialized() const override { return initialized_; }
    bool GetLoginName(QString& name) override;
    int32_t GetAdvancedOptionsFlags(int32_t command) override;
    int32_t RunAdvancedOptions(int32_t command, QWidget* owner) override;

    // Tells the user of a failed command once: the provider's text when it has one, else the generic one.
    void ReportFailure(int32_t code);
    // A facility-14 result as its code; any other result -15.
    static int32_t ToCode(scc::HResult result);

  private:
    enum class DialogKind { Get, CheckOut, CheckIn, UndoCheckOut, Add };
    struct FileCommand;
    int32_t RunFileCommand(FileCommand& command);
    template <typename Interface>
    Interface* QueryComponent(const char* iid) const;
    int EnumerateProviders(QStringList* names);
    int32_t SetProjectOpenAfterOpen(scc::HResult result);
    // The component for one call: its dialogs, and its waits while git runs, are nested loops, and nothing
    // closes windows under them.
    struct ComponentCall {
        CNestedLoop open;
        scc::IComponent* component;
        scc::IComponent* operator->() const { return component; }
    };
    ComponentCall Component() const { return {{}, component_}; }
    void* OpenLibrary() const;

    QString componentPath_;
    void* library_ = nullptr;
    scc::IComponent* component_ = nullptr;
    int32_t checkOutCommentLength_ = 0;
    int32_t commentLength_ = 0;
    int32_t capabilities_ = 0;
    QString providerName_;
    bool initialized_ = false;
    bool projectOpen_ = false;
    mutable CSourceControlStatusCache cache_{*this};
};
