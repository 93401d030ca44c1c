#pragma once

#include "platform/scc/SccInterfaces.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>

// The source-control component over git. A project is the repository holding the project folder;
// controlled means tracked; a check-out is an entry in a record kept inside the repository's git folder,
// and controlled files that are not checked out are kept read-only.
class GitComponent final : public scc::IComponent {
  public:
    scc::HResult QueryInterface(const char* iid, void** out) override;
    uint32_t AddRef() override { return ++references_; }
    uint32_t Release() override;

    scc::HResult Unused1() override { return scc::kNotImplemented; }
    scc::HResult Unused2() override { return scc::kNotImplemented; }
    scc::HResult Initialize(const char* provider, scc::Window window, const char* caller,
                            int32_t* projectOpen, int32_t flag) override;
    scc::HResult Uninitialize(int32_t flag) override;
    scc::HResult OpenProject(scc::Window window, char* user, char* projectName, const char* localPath,
                             char* auxPath, const char* comment, scc::TextOutCallback output,
                             int32_t flags) override;
    scc::HResult CloseProject(int32_t flag) override;
    scc::HResult Get(scc::Window window, int32_t count, const char** names, int32_t options,
                     void* commandOptions) override;
    scc::HResult CheckOut(scc::Window window, int32_t count, const char** names, const char* comment,
                          int32_t options, void* commandOptions) override;
    scc::HResult CheckIn(scc::Window window, int32_t count, const char** names, const char* comment,
                         int32_t options, void* commandOptions) override;
    scc::HResult UndoCheckOut(scc::Window window, int32_t count, const char** names, int32_t options,
                              void* commandOptions) override;
    scc::HResult Add(scc::Window window, int32_t count, const char** names, const char* comment,
                     const int32_t* fileOptions, void* commandOptions) override;
    scc::HResult Remove(scc::Window window, int32_t count, const char** names, const char* comment,
                        int32_t options, void* commandOptions) override;
    scc::HResult Unused13() override { return scc::kNotImplemented; }
    scc::HResult Unused14() override { return scc::kNotImplemented; }
    scc::HResult Unused15() override { return scc::kNotImplemented; }
    scc::HResult Unused16() override { return scc::kNotImplemented; }
    scc::HResult RunProvider(scc::Window window, int32_t count, const char** names) override;
    scc::HResult GetCommandOptions(scc::Window window, int32_t command, void** commandOptions) override;
    scc::HResult PopulateList(int32_t command, int32_t count, const char** names,
                              scc::PopulateCallback callback, void* data, int32_t* statuses,
                              int32_t options) override;
    scc::HResult QueryInfo(int32_t count, const char** names, int32_t* statuses) override;
    scc::HResult Unused21() override { return scc::kNotImplemented; }
    scc::HResult GetProjectPath(scc::Window window, char* user, char* projectName, char* localPath,
                                char* auxPath, int32_t allowChangePath, int32_t* isNew) override;
    scc::HResult Unused23() override { return scc::kNotImplemented; }
    scc::HResult Unused24() override { return scc::kNotImplemented; }
    scc::HResult ProviderInfo(int32_t* capabilities, int32_t nameSize, char* name, int32_t reserved1,
                              int32_t reserved2, int32_t* checkOutCommentLength,
                              int32_t* commentLength) override;
    scc::HResult Unused26() override { return scc::kNotImplemented; }
    scc::HResult CurrentProviderName(int32_t size, char* name) override;

    // The provider's own programs, in the order they are preferred.
    static QStringList ProviderProgram();

  private:
    // The paths relative to the open repository; false when one lies outside it.
    bool RelativePaths(int32_t count, const char** names, QStringList& relative) const;
    QString AbsolutePath(const QString& relative) const;
    QSet<QString> ReadCheckOuts() const;
    bool WriteCheckOuts(const QSet<QString>& paths) const;
    // Commits the staged changes of the files (of the whole index without files) with the comment, or
    // with the plain one when the user gave none.
    bool Commit(const QStringList& relative, const char* comment, const char* plainComment) const;
    // Closes the open project, taking away a repository opened here that never got a commit.
    void LeaveProject();
    void SetWritable(const QStringList& relative, bool writable) const;
    bool HasUpstream() const;
    // Brings the branch up to its upstream when it has one: forward only, else a failure that says why.
    bool FastForwardToUpstream() const;
    QString SharedRemote() const;
    // Sends the branch's commits to its upstream, which a branch without one gets on the shared remote;
    // a refusal is a failure.
    bool PushToUpstream() const;
    // Applies a command to the files: the answer is a facility-14 result.
    template <typename Operation>
    scc::HResult WithFiles(int32_t count, const char** names, Operation operation);

    std::atomic<uint32_t> references_{1};
    bool initialized_ = false;
    QString root_;         // the open repository's work tree, empty when no project is open
    QString recordPath_;   // the check-out record
    QString createdRoot_;  // the repository this component made for the open project, if it did
};
