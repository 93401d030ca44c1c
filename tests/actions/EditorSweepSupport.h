#pragma once

// Sweeps over real application files: every action of some types opened in its editor in the running
// program, each page of the editor's sheets shown, and the editor closed without an edit. An unedited
// action must keep its bytes and never mark its file.

#include "ActionTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionWindow.h"
#include "platform/PropertySheet.h"
#include "shell/WinQueryDocument.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QSet>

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
            if (auto* dialog = dynamic_cast<Dialog*>(watched); dialog != nullptr && dialog->isModal())
                QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        return false;
    }
};

// Shows every page of each sheet of the editor, then the first again.
inline void TurnEveryPage(QWidget* editor) {
    for (PropertySheet* sheet : editor->findChildren<PropertySheet*>()) {
        for (int index = 0; index < sheet->PageCount(); ++index) sheet->SetActivePage(index);
        sheet->SetActivePage(0);
    }
}

// Opens each action of the types in its editor, turns every page and closes the editor; reports an action
// whose visit marked the file (unless opening it did: a file of an older version is converted). The names of
// the actions visited.
inline QStringList VisitEditorsWithoutEdits(CActionsWindow& actions, CWinQueryDocument& file,
                                            const QSet<int32_t>& types) {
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
        TurnEveryPage(editor);
        editor->CloseFrame();
        FlushDeletes();
        EXPECT_EQ(file.IsModified(), converted)
            << "visiting " << item->GetName().toStdString() << " marked the file";
        visited << item->GetName();
    }
    return visited;
}
