#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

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

    // What the Preferences dialog's Source Control page shows and offers.
    // The names of the providers the component knows; empty without a component.
    virtual QStringList GetProviderNames() = 0;
    // A provider has been initialised for use.
    virtual bool IsProviderInitialized() const = 0;
    // The name the user is logged in with at the initialised provider; false when it cannot be had.
    virtual bool GetLoginName(QString& name) = 0;
    // The provider's own options of a command: the flags it reports when asked without an options block
    // (bit 0: it has advanced options), and running its options dialog with the owner window. Negative
    // answers are failures.
    static constexpr int32_t kOptionsCommand = 10;
    virtual int32_t GetAdvancedOptionsFlags(int32_t command) = 0;
    virtual int32_t RunAdvancedOptions(int32_t command, QWidget* owner) = 0;
    // The provider's text for a failure answer; empty when it has none.
    virtual QString GetErrorText(int32_t answer) = 0;
};
