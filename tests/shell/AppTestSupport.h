/*
 * Lets start-up tests run the whole program with its surroundings under control. The
 * source-control client answers from public fields, and a recorder replies to message boxes for as
 * long as it lives. The fixture starts the application without a client; a test that needs one
 * passes it to Restart, which stops the running program first.
 */
#pragma once

// Test doubles and helpers of the program's start-up tests.

#include "platform/MessageBox.h"
#include "platform/QtTestEnvironment.h"
#include "shell/services/SourceControlServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>

// A source-control client whose answers the test sets; a check-out makes the file writable.
class FakeSourceControl : public ISourceControl {
  public:
    static constexpr int kNoComponent = -29;

    bool Connect() override { return connected = true; }
    bool Disconnect() override {
        bool was = connected;
        connected = false;
        return was;
    }
    // Until Connect the answer is kNoComponent: with providers at 1 a caller gets -29 first and 1
    // afterwards, so zero still means a connected client without providers.
    int GetProviderCount() override { return connected ? providers : kNoComponent; }
    int CloseProject() override {
        ++closedProjects;
        return 0;
    }
    bool IsActive() const override { return connected && providers > 0; }
    bool IsFileControlled(const QString& path) const override { return controlled.contains(path); }
    bool IsCheckedOutByUser(const QString& path) const override { return checkedOut.contains(path); }
    bool CanCheckOut(const QString& path) const override {
        return controlled.contains(path) && !checkedOut.contains(path) && !lockedByOthers.contains(path);
    }
    bool CheckOutFiles(const QStringList& paths, const QString&, bool, bool) override {
        // Paths are taken without asking CanCheckOut, even those in lockedByOthers. One requested
        // twice appears twice here but once in checkedOut.
        checkOutRequests += paths;
        for (const QString& path : paths) {
            checkedOut.insert(path);
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        }
        return true;
    }
    QStringList GetProviderNames() override { return connected ? providerNames : QStringList(); }
    bool IsProviderInitialized() const override { return IsActive() && initialized; }
    bool GetLoginName(QString& name) override {
        name = loginName;
        return !loginName.isEmpty();
    }
    int32_t GetAdvancedOptionsFlags(int32_t) override { return advancedFlags; }
    int32_t RunAdvancedOptions(int32_t, QWidget*) override { return advancedAnswer; }
    QString GetErrorText(int32_t) override { return errorText; }

    bool connected = false;
    int providers = 1;
    QStringList providerNames{QStringLiteral("Git")};
    bool initialized = false;
    QString loginName;
    int32_t advancedFlags = 0;
    int32_t advancedAnswer = 0;
    QString errorText;
    int closedProjects = 0;
    QSet<QString> controlled, checkedOut, lockedByOthers;
    QStringList checkOutRequests;
};

// Answers every message box with a chosen button and keeps the texts asked.
class MessageBoxRecorder {
  public:
    MessageBoxRecorder() {
        // The lambda holds this, so the destructor has to put the previous responder back. The
        // answer is read at each box and may be changed between boxes.
        previous_ = SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            texts << request.text;
            return answer;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxResponder(previous_); }

    QStringList texts;
    int answer = IDNO;

  private:
    MessageBoxResponder previous_;
};

// Qt keeps objects given to deleteLater alive until their event is handled; asking for that event
// type with a null receiver handles it now for this thread's objects.
inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "shell/AdminApplication.h"
#include "shell/MainFrame.h"

#include <functional>

#include "EventWaits.h"
#include "shell/VessaDocument.h"

// Whether the document's file changed on disk, once a digest off the UI thread has told where only it can.
inline bool ChangedOnDiskOnceKnown(CVessaDocument& document) {
    EXPECT_TRUE(ProcessEventsUntil([&] { return !document.IsDigestingFile(); }));
    // An empty answer means the question is still open: the digest is awaited and the question put
    // once more. A second empty answer fails the test and returns false.
    std::optional<bool> changed = document.ChangedOnDiskAsKnown({});
    if (!changed.has_value()) {
        EXPECT_TRUE(ProcessEventsUntil([&] { return !document.IsDigestingFile(); }));
        changed = document.ChangedOnDiskAsKnown({});
    }
    EXPECT_TRUE(changed.has_value()) << "the digest told nothing";
    return changed.value_or(false);
}

// The program started as at run time, in a private registry and profile folder.
class StartedAppTest : public IsolatedUserTest {
  protected:
    void SetUp() override {
        IsolatedUserTest::SetUp();
        Start();
    }
    void TearDown() override {
        Stop();
        IsolatedUserTest::TearDown();
    }
    void Start(ISourceControl* sourceControl = nullptr) {
        application_ = std::make_unique<CAdminApplication>();
        // Set before InitInstance, so that start-up already runs with this client. The fixture
        // neither keeps nor deletes the pointer.
        application_->SetSourceControl(sourceControl);
        ASSERT_TRUE(application_->InitInstance());
        frame_ = application_->GetMainFrame();
        ASSERT_NE(frame_, nullptr);
    }
    // Closes the main window as the user would; false when it stayed open.
    bool CloseFrame() { return frame_->close(); }
    void Stop() {
        // The window may refuse to close, so it is deleted in any case, and before the
        // application. Clearing the pointer lets TearDown call Stop again after a test has done
        // so.
        if (frame_) {
            frame_->close();
            delete frame_;
            frame_ = nullptr;
        }
        application_.reset();
        FlushDeletes();
    }
    void Restart(ISourceControl* sourceControl = nullptr) {
        Stop();
        Start(sourceControl);
    }

    std::unique_ptr<CAdminApplication> application_;
    CMainFrame* frame_ = nullptr;
};
