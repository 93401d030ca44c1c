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
    bool Connect() override { return connected = true; }
    bool Disconnect() override {
        bool was = connected;
        connected = false;
        return was;
    }
    int GetProviderCount() override { return providers; }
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
        checkOutRequests += paths;
        for (const QString& path : paths) {
            checkedOut.insert(path);
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        }
        return true;
    }

    bool connected = false;
    int providers = 1;
    int closedProjects = 0;
    QSet<QString> controlled, checkedOut, lockedByOthers;
    QStringList checkOutRequests;
};

// Answers every message box with a chosen button and keeps the texts asked.
class MessageBoxRecorder {
  public:
    MessageBoxRecorder() {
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

inline void FlushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
