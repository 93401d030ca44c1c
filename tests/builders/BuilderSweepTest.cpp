// Every builder of every application file among the fixtures, opened in the running program, every tab shown
// and every column selected, and closed without an edit: the file is never marked modified and, saved, keeps
// every byte.

#include "BuildersAppTest.h"
#include "shell/HeldWrites.h"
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
#include "model/specs/NewRecordBuilderSpecification.h"
#include "model/specs/SearchBuilderSpecification.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/ActionTreeServices.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <iterator>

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

// Texts of every encoding and line-end form: windows-1252 with LF, UTF-8 with CR LF, a bare CR, and all
// three mixed.
const char* const kMixedTexts[] = {"<p>caf\xE9</p>\n<p>LF</p>", "<p>caf\xC3\xA9</p>\r\n<p>CR LF</p>",
                                   "<p>\xE9t\xE9</p>\r<p>CR</p>",
                                   "<p>a</p>\n<p>b\xC3\xA9</p>\r\n<p>c</p>\r<p>d</p>"};

CText MixedText(size_t index) {
    return CText(kMixedTexts[index % std::size(kMixedTexts)]);
}

// One windows-1252 and one UTF-8 text in each record's fields; every column gets the same title, as
// columns of different tables may have.
template <class Record>
void MixFields(Record& record) {
    std::memset(record.label, 0, sizeof(record.label));
    std::strcpy(record.label, "Pr\xE9nom");
    if constexpr (requires { record.defaultText; }) {
        std::memset(record.defaultText, 0, sizeof(record.defaultText));
        std::strcpy(record.defaultText, "caf\xC3\xA9");
    }
}

template <class Array, class Spec>
void MixRecords(Spec& spec, void (Spec::*get)(Array&) const, void (Spec::*set)(const Array*)) {
    Array records;
    (spec.*get)(records);
    for (uint32_t i = 0; i < records.GetCount(); ++i) MixFields(*records.ElementAt(i));
    (spec.*set)(&records);
}

// Every text of the builder's specification in one of the mixed forms, and its column records mixed.
void MixBuilderTexts(TQuerySpecification* specification) {
    if (auto* search = dynamic_cast<TSearchGroupSpecification*>(specification)) {
        using S = TSearchGroupSpecification;
        size_t index = 0;
        for (void (S::*set)(const CText&) :
             {&S::SetSearchHeaderHtml, &S::SetSearchFooterHtml, &S::SetNoRecordsHtml, &S::SetListHeaderHtml,
              &S::SetListFooterHtml, &S::SetDetailHeaderHtml, &S::SetDetailFooterHtml, &S::SetDeleteHtml,
              &S::SetUpdateHtml})
            (search->*set)(MixedText(index++));
        search->SetFindTitle(CText("Cherch\xE9"));
        search->SetUpdateTitle(
            CText("\xC3\x89"
                  "crire"));
        MixRecords(*search, &S::GetSearchColumns, &S::SetSearchColumns);
        MixRecords(*search, &S::GetListColumns, &S::SetListColumns);
        MixRecords(*search, &S::GetDetailColumns, &S::SetDetailColumns);
    }
    if (auto* insert = dynamic_cast<TInsertGroupSpecification*>(specification)) {
        using I = TInsertGroupSpecification;
        insert->SetHeaderHtml(MixedText(0));
        insert->SetFooterHtml(MixedText(1));
        insert->SetResponseHtml(MixedText(3));
        insert->SetSubmitTitle(CText("Envoy\xE9"));
        MixRecords(*insert, &I::GetColumns, &I::SetColumns);
        // A column stored without a title, which the builder shows with its name.
        TInsertColumnInfoArray columns;
        insert->GetColumns(columns);
        if (columns.GetCount() > 0)
            std::memset(columns.ElementAt(0)->label, 0, sizeof(InsertColumnRecord::label));
        insert->SetColumns(&columns);
    }
}

// Selects each row of every list under the widget in turn, as a user looks at each column.
void SelectEveryRow(QWidget* within) {
    for (QListWidget* list : within->findChildren<QListWidget*>()) {
        for (int row = 0; row < list->count(); ++row) {
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            QCoreApplication::processEvents();
        }
    }
}

class BuilderSweepTest : public BuildersAppTest {
  protected:
    // A copy of the fixture whose builders hold texts of every encoding and line-end form; its path.
    QString MixedCopy(const QString& fixture) {
        const QString path = Folder() + "/mixed.vaf";
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixture, path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        auto* owner = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path));
        EXPECT_NE(owner, nullptr);
        if (owner == nullptr) return path;
        for (CActionItem* item : dynamic_cast<CActionsWindow*>(owner->GetView())->GetActionItemList())
            MixBuilderTexts(item->GetSpecification());
        EXPECT_TRUE(owner->OnSaveDocument(path));
        EXPECT_TRUE(AllWritesEnded());
        owner->SetModifiedFlag(false);
        owner->OnCloseDocument();
        FlushDeletes();
        return path;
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
            if (editor != nullptr) {
                ShowEveryTab(editor);
                SelectEveryRow(editor);
            }
            EXPECT_FALSE(owner->IsModified()) << "marked by showing the builder's tabs";
            item->CloseOpenWindows();
            FlushDeletes();
            EXPECT_FALSE(owner->IsModified()) << "marked by showing the builder";
            ++shown;
        }
        EXPECT_TRUE(owner->OnSaveDocument(path));
        EXPECT_TRUE(AllWritesEnded());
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

TEST_F(BuilderSweepTest, ShowingABuilderWithTextsOfEveryEncodingAndLineEndChangesNoByte) {
    int builders = 0;
    for (const char* name : {"search-builder.vaf", "new-customer.vaf"}) {
        SCOPED_TRACE(name);
        const QString fixture = QString::fromUtf8(VESSA_FIXTURES_DIR) + "/builders/" + name;
        const QString mixed = MixedCopy(fixture);
        ASSERT_NE(FileBytes(mixed), FileBytes(fixture)) << "the mixed texts were stored";
        int shown = 0;
        const QByteArray withBuilders = OpenAndSave(mixed, true, shown);
        builders += shown;
        const QByteArray without = OpenAndSave(mixed, false, shown);
        EXPECT_EQ(FirstDifference(withBuilders, without), -1) << "bytes changed by showing a builder";
    }
    EXPECT_GE(builders, 2) << "both kinds of builder were shown";
}

}  // namespace
