// Every builder of every application file among the fixtures, opened in the running program, every tab shown
// and closed without an edit: the file is never marked modified and, saved, keeps every byte.

#include "BuilderTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionItem.h"
#include "actions/ActionWindow.h"
#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/SearchBuilder.h"
#include "builders/SearchBuilderChildWnd.h"
#include "builders/SearchBuilderView.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace {

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The offset of the first byte that differs (the shorter length when one is a prefix); -1 when equal.
qsizetype FirstDifference(const QByteArray& a, const QByteArray& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? -1 : common;
}

// Shows every tab under the widget, each tab's own tabs while it is in front, then the first again.
void ShowEveryTab(QWidget* within) {
    for (QTabWidget* tabs : within->findChildren<QTabWidget*>()) {
        bool nested = false;
        for (QWidget* up = tabs->parentWidget(); up != nullptr && up != within; up = up->parentWidget())
            nested = nested || qobject_cast<QTabWidget*>(up) != nullptr;
        if (nested) continue;
        for (int index = 0; index < tabs->count(); ++index) {
            tabs->setCurrentIndex(index);
            QCoreApplication::processEvents();
            ShowEveryTab(tabs->widget(index));
        }
        tabs->setCurrentIndex(0);
    }
}

class BuilderSweepTest : public StartedAppTest {
  protected:
    void SetUp() override {
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        SetBuilderWindowFactories(
            AppIds::IDR_SEARCH_BUILDER, [] { return new TSearchBuilder; },
            [] { return new CMDIChildSearchBuilderWnd; }, [] { return new CSearchBuilderView; });
        SetBuilderWindowFactories(
            AppIds::IDR_RECORD_BUILDER, [] { return new CRecordBuilderDocument; },
            [] { return new CRecordChildWnd; }, [] { return new CRecordBuilderWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        RegisterActionResources();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetBuilderWindowFactories(AppIds::IDR_SEARCH_BUILDER, {}, {}, {});
        SetBuilderWindowFactories(AppIds::IDR_RECORD_BUILDER, {}, {}, {});
        SetApplicationFileViewFactory({});
    }
    // The file as the program saves it after opening a copy, showing its builders or not; the number of
    // builders shown. Null when the program does not open the file.
    QByteArray OpenAndSave(const QString& fixture, bool showBuilders, int& shown) {
        const QString path = Folder() + "/sweep.vaf";
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixture, path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        MessageBoxRecorder boxes;
        // A file of a previous version asks whether to convert it: not converted, it is not swept.
        QTimer refuse;
        QObject::connect(&refuse, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        refuse.start(0);
        auto* owner = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
        refuse.stop();
        if (owner == nullptr) return QByteArray();
        auto* actions = dynamic_cast<CActionsWindow*>(owner->GetView());
        shown = 0;
        for (CActionItem* item : QList<CActionItem*>(actions->GetActionItemList())) {
            if (!showBuilders || (item->GetType() != action_type::kSearchBuilder &&
                                  item->GetType() != action_type::kNewRecordBuilder))
                continue;
            SCOPED_TRACE(item->GetName().toStdString());
            actions->OpenAction(item);
            CActionWindow* editor = item->GetEditorWindow();
            EXPECT_NE(editor, nullptr);
            if (editor != nullptr) ShowEveryTab(editor);
            EXPECT_FALSE(owner->IsModified()) << "marked by showing the builder's tabs";
            item->CloseOpenWindows();
            FlushDeletes();
            EXPECT_FALSE(owner->IsModified()) << "marked by showing the builder";
            ++shown;
        }
        EXPECT_TRUE(owner->OnSaveDocument(path));
        owner->SetModifiedFlag(false);
        owner->OnCloseDocument();
        FlushDeletes();
        return FileBytes(path);
    }
};

TEST_F(BuilderSweepTest, ShowingABuilderChangesNoByteOfItsFile) {
    // Compared with the same file saved without showing its builders: what the builders change, and
    // nothing that saving alone does.
    int builders = 0;
    QDirIterator files(QString::fromUtf8(VESSA_FIXTURES_DIR), {QStringLiteral("*.vaf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString fixture = files.next();
        SCOPED_TRACE(fixture.toStdString());
        int shown = 0;
        const QByteArray withBuilders = OpenAndSave(fixture, true, shown);
        if (shown == 0) continue;
        builders += shown;
        const QByteArray without = OpenAndSave(fixture, false, shown);
        EXPECT_EQ(FirstDifference(withBuilders, without), -1)
            << "bytes changed by showing a builder: " << withBuilders.size() << " bytes, " << without.size()
            << " without showing them";
    }
    EXPECT_GE(builders, 3) << "the fixtures' builders were reached";
}

}  // namespace
