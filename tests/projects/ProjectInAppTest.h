#pragma once

// A started application whose project pane, application file windows and text windows are the real ones,
// with a folder of its own for the files a test writes and opens.

#include "actions/ActionsWindow.h"
#include "editors/EditorWindows.h"
#include "projects/ProjectView.h"
#include "shell/AppTestSupport.h"
#include "shell/DocTemplates.h"
#include "shell/services/WorkspaceTreeServices.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

class ProjectInAppTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        InstallEditorWindows();
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Project,
                                [](QWidget* parent) { return std::make_unique<CProjectView>(parent); });
        StartedAppTest::SetUp();
        ASSERT_TRUE(folder_.isValid());
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Project, {});
        RemoveEditorWindows();
        SetApplicationFileViewFactory(nullptr);
    }
    void Write(const char* name, const QByteArray& bytes) {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder_;
};
