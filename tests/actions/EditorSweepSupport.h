#pragma once

// Sweeps over real application files: the editors of their actions opened in the running program and
// closed without an edit. An unedited action must keep its bytes and never mark its file.

#include "ActionTestSupport.h"
#include "shell/HeldWrites.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionWindow.h"
#include "actions/BranchActionWindow.h"
#include "model/ApplicationFileFormat.h"
#include "platform/PropertySheet.h"
#include "shell/WinQueryDocument.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QtEndian>
#include <filesystem>
#include <functional>

// The application files of the current format among the fixtures (older ones are converted when opened,
// which changes them by design), each as its path under the fixtures folder.
inline QStringList FixtureApplicationFiles() {
    QStringList files;
    const QDir fixtures(QString::fromUtf8(VESSA_FIXTURES_DIR));
    for (const QString& folder : fixtures.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folderFiles(fixtures.filePath(folder));
        for (const QString& name : folderFiles.entryList({"*.vaf"}, QDir::Files, QDir::Name)) {
            QFile file(folderFiles.filePath(name));
            const QByteArray version = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
            if (version.size() == 4 && qFromBigEndian<int32_t>(version.constData()) == kCurrentFormat)
                files << folder + "/" + name;
        }
    }
    return files;
}

// The fixtures the build writes from their scripts, beside the test executables.
inline const char* GeneratedFixturesDir() {
    static const std::string folder =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "generated-fixtures").string();
    return folder.c_str();
}
// Written by the build from tests/fixtures/actions/make_sweep_fixture.py.
inline const QString kSweepFixture = QStringLiteral("actions/editor-sweep.vaf");

inline CActionItem* ActionNamed(CWinQueryDocument* owner, const QString& name) {
    for (CActionItem* item : dynamic_cast<CActionsWindow*>(owner->GetView())->GetActionItemList())
        if (item->GetName() == name) return item;
    return nullptr;
}

// Opening an editor and closing it without an edit must leave its file as it was. The file at the path is
// opened in the running program (open gives its document); for each of its actions that `sweeps` accepts,
// the editor opens as a double click opens it and closes again, and the file, never marked modified
// meanwhile, is saved and must hold the bytes it had. Each failure names the action, so that one sweep
// shows every editor that changes what it did not edit; a changed file is put back before the next one.
using SweptFileOpener = std::function<CWinQueryDocument*(const QString& path)>;
inline void SweepEditorsOf(const QString& path, const SweptFileOpener& open,
                           const std::function<bool(const CActionItem&)>& sweeps) {
    const QByteArray encodedPath = QFile::encodeName(path);
    const Bytes original = ReadFileBytes(encodedPath.toStdString());
    CWinQueryDocument* owner = open(path);
    ASSERT_NE(owner, nullptr);
    QStringList names;
    for (CActionItem* item : dynamic_cast<CActionsWindow*>(owner->GetView())->GetActionItemList())
        if (sweeps(*item)) names << item->GetName();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        CActionItem* item = ActionNamed(owner, name);
        ASSERT_NE(item, nullptr);
        dynamic_cast<CActionsWindow*>(owner->GetView())->OpenAction(item);
        CActionWindow* editor = item->GetEditorWindow();
        ASSERT_NE(editor, nullptr) << "no editor opened";
        // What the editor reads off the UI thread (a Branch's target file) is shown before it closes.
        if (auto* branch = dynamic_cast<CBranchActionWindow*>(editor)) {
            EXPECT_TRUE(WaitFor([&] { return !branch->IsReadingTarget(); }));
        }
        EXPECT_FALSE(owner->IsModified()) << "opening marked the file modified";
        editor->CloseFrame();
        FlushDeletes();
        EXPECT_FALSE(owner->IsModified()) << "closing marked the file modified";
        ASSERT_TRUE(owner->DoFileSave());
        EXPECT_TRUE(AllWritesEnded());
        if (ReadFileBytes(encodedPath.toStdString()) == original) continue;
        ADD_FAILURE() << "open, close and save changed the file";
        owner->SetModified(false);
        owner->OnCloseDocument();
        FlushDeletes();
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(reinterpret_cast<const char*>(original.data()), qint64(original.size()));
        out.close();
        owner = open(path);
        ASSERT_NE(owner, nullptr);
    }
    owner->OnCloseDocument();
    FlushDeletes();
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Accepts each modal dialog of the type shown while it lives: a closing editor may report what it checks
// (tables without a join), which changes nothing.
template <typename Dialog>
class AcceptShownDialogs : public QObject {
  public:
    AcceptShownDialogs() { qApp->installEventFilter(this); }
    ~AcceptShownDialogs() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = dynamic_cast<Dialog*>(watched); dialog != nullptr && dialog->isModal()) {
                ++shown;
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            }
        return false;
    }
    int shown = 0;
};

// Shows every page of each sheet of the editor, then the first again.
inline void TurnEveryPage(QWidget* editor) {
    for (PropertySheet* sheet : editor->findChildren<PropertySheet*>()) {
        for (int index = 0; index < sheet->PageCount(); ++index) sheet->SetActivePage(index);
        sheet->SetActivePage(0);
    }
}

// Opens each action of the types in its editor, runs whileOpen (when given), turns every page and closes the
// editor; reports an action whose visit marked the file (unless opening it did: a file of an older version is
// converted). The names of the actions visited.
inline QStringList VisitEditorsWithoutEdits(CActionsWindow& actions, CWinQueryDocument& file,
                                            const QSet<int32_t>& types,
                                            const std::function<void()>& whileOpen = {}) {
    QStringList visited;
    const bool converted = file.IsModified();
    const ActionItemList items = actions.GetActionItemList();
    for (CActionItem* item : items) {
        if (!types.contains(item->GetType())) continue;
        actions.OpenAction(item);
        CActionWindow* editor = item->GetEditorWindow();
        if (editor == nullptr) {
            ADD_FAILURE() << "no editor opened for " << item->GetName().toStdString();
            continue;
        }
        if (whileOpen) whileOpen();
        TurnEveryPage(editor);
        editor->CloseFrame();
        FlushDeletes();
        EXPECT_EQ(file.IsModified(), converted)
            << "visiting " << item->GetName().toStdString() << " marked the file";
        visited << item->GetName();
    }
    return visited;
}
