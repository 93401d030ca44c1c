#pragma once

#include <QString>
#include <QStringList>

// What the shell needs of the source-control client that the projects subsystem provides: whether a
// provider is connected, the cached status of files, and checking files out. The program hands one
// implementation to the main frame at start-up (CMainFrame::SetSourceControl); without one the editor runs
// as on a machine without a source-control component.
class ISourceControl {
  public:
    virtual ~ISourceControl() = default;

    // Creates the connection to the source-control component; true when it is there.
    virtual bool Connect() = 0;
    // Releases the component; true when one was held.
    virtual bool Disconnect() = 0;
    // Number of providers the component knows; negative without a component.
    virtual int GetProviderCount() = 0;
    // Closes the provider's project: 0 when none was open, negative on failure.
    virtual int CloseProject() = 0;

    // A provider is connected.
    virtual bool IsActive() const = 0;
    // The cached status says the file is under source control and not deleted.
    virtual bool IsFileControlled(const QString& path) const = 0;
    virtual bool IsCheckedOutByUser(const QString& path) const = 0;
    // Controlled and checked out by nobody.
    virtual bool CanCheckOut(const QString& path) const = 0;

    // Checks the files out through the provider and refreshes their status; reports errors itself.
    virtual bool CheckOutFiles(const QStringList& paths, const QString& comment, bool prompt,
                               bool refresh) = 0;
};
