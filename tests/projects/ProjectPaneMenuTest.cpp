// The Workspace bar's menu over the project pane: its command runs once the menu has gone, and a question it
// asks meets the bar's window closed under it without anything of the window, its menu or its pane being
// touched afterwards.

#include "EventWaits.h"
#include "OpenQuestion.h"
#include "projects/ProjectView.h"
#include "projects/resources/ProjectIds.h"
#include "shell/HeldWrites.h"
#include "shell/WorkspaceWnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>
#include <string>

namespace {

class ProjectPaneMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Project,
                                [](QWidget* parent) { return std::make_unique<CProjectView>(parent); });
        ASSERT_TRUE(folder_.isValid());
        site_ = folder_.filePath("site.vep");
        ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(VESSA_FIXTURES_DIR) + "/projects/site.vep"),
                                site_));
        QFile::setPermissions(site_, QFile::permissions(site_) | QFileDevice::WriteOwner);
    }
    void TearDown() override {
        delete window_.data();
        // The pane writes its folders' states as it goes: the write ends before its folder does.
        EXPECT_TRUE(AllWritesEnded());
        SetWorkspaceTreeFactory(WorkspaceTreeKind::Project, {});
    }

    // A shown, active window whose Workspace bar shows the project, its first file selected; the window goes
    // when it is closed.
    CWorkspaceWnd* OpenBar() {
        window_ = new QMainWindow;
        window_->setAttribute(Qt::WA_DeleteOnClose);
        auto* dock = new QDockWidget(QStringLiteral("Workspace"), window_);
        auto* bar = new CWorkspaceWnd;
        dock->setWidget(bar);
        window_->addDockWidget(Qt::LeftDockWidgetArea, dock);
        window_->resize(600, 400);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(WaitFor([this] { return window_->isActiveWindow(); }));
        bar->EnsureProjectView();
        bar->ShowProjectTab();
        auto* view = dynamic_cast<CProjectView*>(bar->Tree(WorkspaceTreeKind::Project));
        EXPECT_NE(view, nullptr);
        if (view == nullptr || !view->OpenProjectFile(site_) || view->Items().empty()) {
            ADD_FAILURE() << "the project did not open";
            return bar;
        }
        view->SelectOnly(view->Items().front()->treeItem);
        return bar;
    }

    // The files the project file lists (their folders' states are written back when the pane closes).
    qsizetype SourceLines() const {
        QFile file(site_);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("\r\nSOURCE=") : -1;
    }

    QTemporaryDir folder_;
    QString site_;
    QPointer<QMainWindow> window_;
};

TEST_F(ProjectPaneMenuTest, RemoveMeetsTheWindowClosedUnderItsQuestion) {
    CWorkspaceWnd* bar = OpenBar();
    const qsizetype files = SourceLines();
    bool closedWithWindow = false, menuLeft = true;
    CloseWhileModal([&] {
        menuLeft = !window_->findChildren<QMenu*>().isEmpty();
        const QPointer<QWidget> question = QApplication::activeModalWidget();
        window_->close();
        RunEventsWhileAsking();
        closedWithWindow = question.isNull();
    });
    ChooseInNextMenu(ProjectIds::ID_PROJECT_REMOVE);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(bar, &event);
    EXPECT_TRUE(WaitFor([this] { return window_.isNull(); })) << "no question opened";
    EXPECT_FALSE(menuLeft) << "the command ran before its menu had gone";
    EXPECT_TRUE(closedWithWindow) << "the question stayed without its window";
    EXPECT_EQ(SourceLines(), files) << "nothing was removed without a Yes";
}

}  // namespace
