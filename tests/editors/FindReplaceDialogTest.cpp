#include "FindTestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "editors/EditorChildFrames.h"
#include "shell/HeldWrites.h"
#include "editors/FindDialogs.h"
#include "editors/FindScopeHelpers.h"
#include "editors/HTMLEditCtrl.h"
#include "editors/HTMLView.h"
#include "editors/ReplaceDialog.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "platform/BackgroundWork.h"
#include "platform/DialogControls.h"
#include "platform/Document.h"
#include "platform/ModelText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace find_control;

QString Property(CActionItem& item, int32_t id) {
    CText text;
    item.GetSpecification()->GetProperty(text, id, 0);
    return TextToString(text);
}

// Runs the Find or Replace dialog as the main frame does; seeOpen gets it once it shows, then it is
// cancelled. A dialog that never shows is closed at a deadline.
void RunDialog(CFindDialogs& dialogs, bool replace, const std::function<void(CFindDialog&)>& seeOpen) {
    int shown = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<CFindDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        ++shown;
        seeOpen(*dialog);
        dialog->reject();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    deadline.start(10000);
    if (replace)
        dialogs.RunReplace(FindScope{});
    else
        dialogs.RunFind(FindScope{});
    EXPECT_EQ(shown, 1) << "the dialog did not show";
}

bool IsChecked(CFindDialog& dialog, int id) {
    return static_cast<QAbstractButton*>(FindControl(&dialog, id))->isChecked();
}

// Each kind of dialog opens with the options it was closed with, its regular expression among them.
TEST_F(FindTest, EachDialogOpensWithTheOptionsItWasLastClosedWith) {
    CFindDialogs dialogs;
    RunDialog(dialogs, true, [](CFindDialog& dialog) {
        Check(dialog, kRegularExpression);
        Check(dialog, kMatchCase);
    });
    RunDialog(dialogs, true, [](CFindDialog& dialog) {
        EXPECT_TRUE(IsChecked(dialog, kRegularExpression));
        EXPECT_TRUE(IsChecked(dialog, kMatchCase));
        Check(dialog, kRegularExpression, false);
    });
    RunDialog(dialogs, true, [](CFindDialog& dialog) {
        EXPECT_FALSE(IsChecked(dialog, kRegularExpression));
        EXPECT_TRUE(IsChecked(dialog, kMatchCase));
    });
    RunDialog(dialogs, false, [](CFindDialog& dialog) {
        EXPECT_FALSE(IsChecked(dialog, kMatchCase)) << "the Find dialog keeps its own options";
    });
}

TEST_F(FindTest, ReplaceTakesGroupsAndFindsTheNextMatch) {
    CTextEditDocument* document = OpenText("dates.txt", "2024-05 and 2023-11");
    CTextEditWindow& editor = ViewOf(document).Editor();
    MessageBoxRecorder boxes;
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, &editor, document);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "([0-9]+)-([0-9]+)");
    SetText(dialog, kReplaceText, "\\2/\\1");
    Check(dialog, kRegularExpression);
    dialog.OnReplace();  // no match yet: finds
    EXPECT_EQ(Selected(editor), "2024-05");
    dialog.OnReplace();
    EXPECT_EQ(editor.text(), "05/2024 and 2023-11");
    EXPECT_EQ(Selected(editor), "2023-11");
    dialog.OnReplace();
    EXPECT_EQ(editor.text(), "05/2024 and 11/2023");
    EXPECT_EQ(boxes.texts, QStringList{"Finished searching for \"([0-9]+)-([0-9]+)\"."});
    EXPECT_TRUE(static_cast<QCheckBox*>(FindControl(&dialog, kStartAtTop))->isChecked());
    editor.undo();
    EXPECT_EQ(editor.text(), "05/2024 and 2023-11") << "each replacement is one undo step";
}

// A pattern the matcher cannot take is told as refused, with the reason, by Find Next, Replace and Replace
// All, and nothing is searched or changed: never "Finished searching" or "Replaced 0 occurrences" over a text
// that holds matches. Patterns that once held the window for many seconds, or were refused for their
// repetitions, end at once with what they find.
TEST_F(FindTest, APatternTheMatcherRefusesIsToldWithItsReason) {
    std::string sixteenRepetitions = "x";
    for (int i = 0; i < 16; ++i) sixteenRepetitions += "{,2}";
    const struct {
        std::string pattern;
        QString reason;
    } refused[] = {
        {"([a-z])\\1", "The pattern refers back to a group (\\1 to \\9): back-references are not supported."},
        {sixteenRepetitions, "The pattern repeats or nests beyond the bounds a pattern may take."},
        {"(a{,255}){,255}", "The pattern repeats or nests beyond the bounds a pattern may take."},
        {"a{2,1}",
         "The pattern is not a valid regular expression: a repetition's counts are in the wrong order."},
    };
    const QByteArray text = "xx aa aaa";
    CTextEditDocument* document = OpenText("refused.txt", text);
    CTextEditWindow& editor = ViewOf(document).Editor();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.pattern);
        const QString told = "Cannot search for the regular expression \"" +
                             QString::fromStdString(c.pattern) + "\". " + c.reason;
        for (const bool replace : {false, true}) {
            MessageBoxRecorder boxes;
            boxes.answer = IDYES;
            CReplaceDialog dialog;
            dialog.SetSearchScope(nullptr, &editor, document);
            dialog.OnInitDialog();
            SetText(dialog, kFindText, QString::fromStdString(c.pattern));
            SetText(dialog, kReplaceText, "R");
            Check(dialog, kRegularExpression);
            if (replace) {
                dialog.OnReplaceAll();
                dialog.OnReplace();
            } else {
                dialog.OnFindNext();
            }
            EXPECT_EQ(boxes.texts, QStringList(replace ? QStringList{told, told} : QStringList{told}));
            EXPECT_EQ(editor.text().toUtf8(), text);
            EXPECT_FALSE(dialog.IsBusy());
        }
    }
    const struct {
        const char* pattern;
        const char* found;
    } found[] = {{"a{1,300}", "aa"}, {"x+++++++++", "xx"}, {"(a*){13,114}$", "aaa"}};
    for (const auto& c : found) {
        SCOPED_TRACE(c.pattern);
        MessageBoxRecorder boxes;
        CFindDialog dialog;
        editor.setCursorPosition(0, 0);
        dialog.SetSearchScope(nullptr, &editor, document);
        dialog.OnInitDialog();
        SetText(dialog, kFindText, c.pattern);
        Check(dialog, kRegularExpression);
        dialog.OnFindNext();
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
        EXPECT_EQ(Selected(editor), c.found);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("|").toStdString();
    }
}

TEST_F(FindTest, ReplaceInAProjectTextThatRefusesChangesOnlyFinds) {
    const QString path = WriteFile("locked.txt", "ab ab");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    project_.Add(path, ProjectFileKind::TextFile);
    MessageBoxRecorder boxes;
    CReplaceDialog dialog;
    StartInProject(dialog, "ab");
    SetText(dialog, kReplaceText, "X");
    dialog.OnFindNext();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    auto* view = dynamic_cast<CTextEditView*>(dialog.LastShownWindow());
    ASSERT_NE(view, nullptr);
    dialog.OnReplace();
    EXPECT_EQ(view->Editor().text(), "ab ab");
    EXPECT_EQ(view->Editor().SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 3) << "went on finding";
}

TEST_F(FindTest, ReplaceAllInTheFileRewritesTheSpecificationsClearsEmptiedMarksAndCountsWhatWasTaken) {
    CWinQueryDocument* shop = OpenShop();
    CActionsWindow* window = ActionsWindowOf(shop);
    CActionItem* welcome = ItemNamed(*window, "Welcome");
    ASSERT_NE(welcome, nullptr);
    ASSERT_TRUE(welcome->GetAttributeBits() & action_attribute::kResultsHtml);
    // The action's HTML window is open while its text is replaced.
    window->Tree().SelectOnly(welcome->GetTreeNode());
    shop->SetCurrentItem(welcome);
    shop->OnResultsHtml();
    auto* html = dynamic_cast<CMDIChildHTMLWnd*>(welcome->GetHtmlWindow());
    ASSERT_NE(html, nullptr);
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    CReplaceDialog dialog;
    dialog.SetSearchScope(nullptr, nullptr, shop);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "<p>.*</p>");
    Check(dialog, kRegularExpression);
    dialog.OnReplaceAll();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    EXPECT_EQ(boxes.texts.last(), "Replaced all occurrences (1).");
    EXPECT_EQ(Property(*welcome, action_property::kResultsHtml), "");
    EXPECT_FALSE(welcome->GetAttributeBits() & action_attribute::kResultsHtml);
    EXPECT_EQ(html->ActiveTabView()->EditCtrl().text(), "") << "the open window shows the new text";
    EXPECT_TRUE(shop->IsModified());

    boxes.texts.clear();
    SetText(dialog, kFindText, "Shop");
    SetText(dialog, kReplaceText, "Store");
    Check(dialog, kRegularExpression, false);
    dialog.OnReplaceAll();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    EXPECT_EQ(boxes.texts.first(),
              "Are you sure you want to replace all occurrences of 'Shop' with 'Store'?");
    CText title;
    window->GetQueryDocument()->GetTitle(title);
    EXPECT_EQ(TextToString(title), "Store");

    // The tree refuses a name another action has: that replacement does not count, and the count says so.
    QString taken;
    for (CActionItem* item : window->GetActionItemList())
        if (item != welcome) taken = item->GetName();
    ASSERT_FALSE(taken.isEmpty());
    SetText(dialog, kFindText, "^(Store|Welcome)$");
    SetText(dialog, kReplaceText, taken);
    Check(dialog, kRegularExpression);
    dialog.OnReplaceAll();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    window->GetQueryDocument()->GetTitle(title);
    EXPECT_EQ(TextToString(title), taken);
    EXPECT_EQ(welcome->GetName(), "Welcome");
    EXPECT_EQ(boxes.texts.last(),
              "Replaced 1 occurrences. Not every occurrence was replaced: a field that holds "
              "one cannot take the new text.");
}

// The refusals Replace reports where a field cannot take the replacement.
const QString kFieldLocked = "The text was not replaced: the field that holds it cannot be changed.";

// Replace over the file: a match in the file's title is replaced in the Properties bar, one in an action's
// HTML in its HTML window. With the field taking it the file changes and is marked; with the field locked
// nothing changes, the file stays unmarked and the user is told why.
TEST_F(FindTest, ReplaceInThePropertiesBarAndTheHtmlWindowChangesTheFileOnlyWhenTheFieldTakesIt) {
    struct Case {
        const char* find;
        const char* replacement;
        // The field showing the match, and the property's text read from the file.
        std::function<QWidget*(CActionsWindow&)> field;
        std::function<QString(CActionsWindow&)> stored;
        const char* before;
        const char* after;
    };
    const auto titleField = [this](CActionsWindow&) -> QWidget* {
        for (QLineEdit* edit : frame_->findChildren<QLineEdit*>())
            if (edit->hasSelectedText() && edit->selectedText() == "Shop") return edit;
        return nullptr;
    };
    const auto title = [](CActionsWindow& window) {
        CText text;
        window.GetQueryDocument()->GetTitle(text);
        return TextToString(text);
    };
    const auto htmlField = [](CActionsWindow& window) -> QWidget* {
        auto* html = dynamic_cast<CMDIChildHTMLWnd*>(ItemNamed(window, "Welcome")->GetHtmlWindow());
        return html != nullptr ? &html->ActiveTabView()->EditCtrl() : nullptr;
    };
    const auto results = [](CActionsWindow& window) {
        auto* html = dynamic_cast<CMDIChildHTMLWnd*>(ItemNamed(window, "Welcome")->GetHtmlWindow());
        html->StoreAllPages();
        return Property(*ItemNamed(window, "Welcome"), action_property::kResultsHtml);
    };
    const Case cases[] = {{"Shop", "Store", titleField, title, "Shop", "Store"},
                          {"<p>", "<div>", htmlField, results, "<p>", "<div>"}};
    for (const Case& c : cases) {
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(std::string(c.find) + (refused ? " refused" : " taken"));
            CWinQueryDocument* shop = OpenShop();
            CActionsWindow& window = *ActionsWindowOf(shop);
            MessageBoxRecorder boxes;
            CReplaceDialog dialog;
            dialog.SetSearchScope(nullptr, nullptr, shop);
            dialog.OnInitDialog();
            SetText(dialog, kFindText, c.find);
            SetText(dialog, kReplaceText, c.replacement);
            dialog.OnFindNext();
            QWidget* field = c.field(window);
            ASSERT_NE(field, nullptr) << boxes.texts.join('\n').toStdString();
            if (refused) {
                if (auto* edit = dynamic_cast<CTextEditWindow*>(field))
                    edit->setReadOnly(true);
                else
                    field->setEnabled(false);
            }
            const QString before = c.stored(window);
            ASSERT_TRUE(before.startsWith(c.before)) << before.toStdString();
            dialog.OnReplace();
            const QString after = c.stored(window);
            EXPECT_EQ(after,
                      refused ? before : QString(before).replace(0, qsizetype(strlen(c.before)), c.after));
            EXPECT_EQ(shop->IsModified(), !refused);
            EXPECT_EQ(boxes.texts.contains(kFieldLocked), refused) << boxes.texts.join('\n').toStdString();
            shop->SetModified(false);
            shop->OnCloseDocument();
            FlushDeletes();
        }
    }
}

TEST_F(FindTest, ReplaceAllOverTheProjectMakesEachReplacementOneUndoStepAndCountsOnlyWhatChanged) {
    const QString open = WriteFile("open.txt", "x-x-x");
    const QString locked = WriteFile("locked.txt", "x");
    QFile::setPermissions(locked, QFileDevice::ReadOwner);
    project_.Add(locked, ProjectFileKind::TextFile);
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    CReplaceDialog dialog;
    StartReplaceAllInProject(dialog, "x", "yy");
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    EXPECT_EQ(boxes.texts.last(), "Replaced 0 occurrences.") << "a file that refuses changes is not counted";
    FlushDeletes();
    EXPECT_EQ(OpenWindowCount(), 0);

    project_.Add(open, ProjectFileKind::TextFile);
    dialog.OnReplaceAll();
    ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
    EXPECT_EQ(boxes.texts.last(), "Replaced all occurrences (3).");
    FlushDeletes();
    ASSERT_EQ(OpenWindowCount(), 1) << "the changed file keeps its window";
    auto* view = FindOpenWindow<CTextEditView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Editor().text(), "yy-yy-yy");
    view->Editor().undo();
    EXPECT_EQ(view->Editor().text(), "x-x-x") << "Replace All is one undo step";
}

// Replace All in the project reads the files no window shows off the UI thread and replaces a file at a
// time. Stop, or the search started anew, here while a window still reads its file, ends it between two
// files: the count says what was replaced and the check for changes on disk is on again.
TEST_F(FindTest, ReplaceAllOverTheProjectGoesAFileAtATimeAndStopsBetweenTwo) {
    const struct {
        const char* name;
        int endingControl;
    } cases[] = {{"stop", kFindNext}, {"start at top", kStartAtTop}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QString held = QStringLiteral("%1/held %2.txt").arg(Folder(), row.name);
        const int writer = HeldPipe(held);
        ASSERT_GE(writer, 0);
        CTextEditDocument* first = OpenText(QStringLiteral("first %1.txt").arg(row.name), "x-x");
        const QPointer<CTextEditDocument> reading = OpenInBackground(held);
        ASSERT_TRUE(first && reading);
        const QString last = WriteFile(QStringLiteral("last %1.txt").arg(row.name), "x");
        FakeProjectFiles project;
        project.Add(first->PathName(), ProjectFileKind::TextFile, &ViewOf(first));
        project.Add(held, ProjectFileKind::TextFile, &ViewOf(reading));
        project.Add(last, ProjectFileKind::TextFile);
        MessageBoxRecorder boxes;
        boxes.answer = IDYES;
        CReplaceDialog dialog;
        StartInProject(dialog, "x", project);
        SetText(dialog, kReplaceText, "yy");
        dialog.OnFindTextChanged();
        dialog.OnReplaceAll();
        ASSERT_TRUE(dialog.IsBusy());
        // The first file is replaced once the scan has ended; the second holds the run while its window
        // reads.
        ASSERT_TRUE(WaitFor([&] { return ViewOf(first).Editor().text() == "yy-yy"; }));
        EXPECT_TRUE(dialog.IsBusy());
        EXPECT_EQ(frame_->OutsideChangeCheck(), 0);
        auto* findNext = static_cast<QPushButton*>(FindControl(&dialog, kFindNext));
        EXPECT_EQ(findNext->text(), "&Stop");
        static_cast<QAbstractButton*>(FindControl(&dialog, row.endingControl))->click();
        EXPECT_FALSE(dialog.IsBusy());
        EXPECT_EQ(boxes.texts.value(boxes.texts.size() - 1),
                  "Stopped after 2 replacement(s) in 1 item(s). The rest was left as it was.");
        EXPECT_EQ(frame_->OutsideChangeCheck(), 1);
        ASSERT_EQ(write(writer, "x", 1), 1);
        close(writer);
        ASSERT_TRUE(ProcessEventsUntil([&] { return reading == nullptr || !reading->IsReading(); }));
        QCoreApplication::processEvents();
        ASSERT_NE(reading, nullptr);
        EXPECT_EQ(ViewOf(reading).Editor().text(), "x") << "a file after Stop is left as it was";
        QFile lastFile(last);
        ASSERT_TRUE(lastFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(lastFile.readAll(), "x");
        EXPECT_EQ(OpenWindowCount(), 2);
        first->SetModifiedFlag(false);
        first->OnCloseDocument();
        reading->OnCloseDocument();
        FlushDeletes();
        SetProjectFiles(&project_);
    }
}

// Replace All takes each file as the project holds it when its turn comes, here while a window still reads
// the first: a file removed from the project meanwhile is skipped and told, one added meanwhile is replaced.
// Listed in one slice or in many between events, each file holding a match is replaced once, and only those.
TEST_F(FindTest, ReplaceAllOverTheProjectFollowsFilesAddedAndRemovedMeanwhile) {
    constexpr int kFiles = 20;
    for (const size_t perSlice : {size_t(1000), size_t(7)}) {
        SCOPED_TRACE(perSlice);
        const QString held = QStringLiteral("%1/held %2.txt").arg(Folder()).arg(perSlice);
        const int writer = HeldPipe(held);
        ASSERT_GE(writer, 0);
        const QPointer<CTextEditDocument> reading = OpenInBackground(held);
        ASSERT_NE(reading, nullptr);
        project_.items.clear();
        project_.Add(held, ProjectFileKind::TextFile, &ViewOf(reading));
        project_.Add(WriteFile("removed.txt", "x"), ProjectFileKind::TextFile);
        for (int number = 0; number < kFiles; ++number) {
            const bool match = number == 4 || number == 15;
            project_.Add(WriteFile(QStringLiteral("page%1.txt").arg(number), match ? "x-x" : "none"),
                         ProjectFileKind::TextFile);
        }
        const QString added = WriteFile("added.txt", "x");
        MessageBoxRecorder boxes;
        boxes.answer = IDYES;
        CReplaceDialog dialog;
        dialog.SetFilesListedPerSlice(perSlice);
        // The replacement holds the find text: a file replaced twice would count twice.
        StartReplaceAllInProject(dialog, "x", "xx");
        ASSERT_TRUE(dialog.IsBusy());
        project_.items.erase(project_.items.begin() + 1);
        project_.items.insert(
            project_.items.begin() + 10,
            ProjectFileItem{QFile::encodeName(added).toStdString(), ProjectFileKind::TextFile, nullptr});
        ASSERT_EQ(write(writer, "x", 1), 1);
        close(writer);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
        EXPECT_EQ(boxes.texts.last(),
                  "Replaced all occurrences (6).\n\nSkipped 1 file(s) removed from the project meanwhile.");
        FlushDeletes();
        QStringList shown;
        QList<QPointer<CTextEditDocument>> documents;
        for (QWidget* widget : frame_->MdiArea()->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<CTextEditView*>(widget)) {
                shown << QFileInfo(view->GetTextDocument()->PathName()).fileName() + ": " +
                             view->Editor().text();
                documents << view->GetTextDocument();
            }
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"added.txt: xx", QStringLiteral("held %1.txt: xx").arg(perSlice),
                                      "page15.txt: xx-xx", "page4.txt: xx-xx"}));
        for (const QPointer<CTextEditDocument>& document : documents) {
            document->SetModifiedFlag(false);
            document->OnCloseDocument();
        }
        FlushDeletes();
    }
}

// Replace All goes no further than the project it was asked for: once that project is closed or another one
// is opened in the pane, the files left count as removed, and no file of the other project is touched.
TEST_F(FindTest, ReplaceAllOverTheProjectGoesNoFurtherThanItsProject) {
    for (const bool anotherOpened : {true, false}) {
        SCOPED_TRACE(anotherOpened ? "another project opened" : "the project closed");
        FakeProjectFiles project;
        project.projectPath = Folder() + "/asked.vpj";
        project.Add(WriteFile("asked.txt", "x"), ProjectFileKind::TextFile);
        MessageBoxRecorder boxes;
        boxes.answer = IDYES;
        CReplaceDialog dialog;
        StartInProject(dialog, "x", project);
        SetText(dialog, find_control::kReplaceText, "yy");
        dialog.OnReplaceAll();
        // The files are still looked through.
        ASSERT_TRUE(dialog.IsBusy());
        if (anotherOpened) {
            project.projectPath = Folder() + "/other.vpj";
            project.items.clear();
            project.Add(WriteFile("other.txt", "x"), ProjectFileKind::TextFile);
        } else {
            SetProjectFiles(nullptr);
        }
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
        SetProjectFiles(nullptr);
        EXPECT_EQ(boxes.texts.last(),
                  "Replaced 0 occurrences.\n\nSkipped 1 file(s) removed from the project meanwhile.");
        EXPECT_EQ(OpenWindowCount(), 0) << "a file was opened to be replaced";
        FlushDeletes();
    }
}

// A text window that answers the question before a change as the test says.
class AnsweringEditor : public CTextEditWindow {
  public:
    explicit AnsweringEditor(bool editable) : editable_(editable) {}

  protected:
    bool AskEditable() override { return editable_; }

  private:
    bool editable_;
};

TEST_F(FindTest, ReplaceAllInAnEditorCountsOnlyATextTheEditorTakes) {
    struct Case {
        bool documentAllows;
        bool editorAllows;
        const char* after;
        int32_t count;
    };
    for (const Case& c :
         {Case{true, true, "yy-yy", 2}, Case{false, true, "x-x", 0}, Case{true, false, "x-x", 0}}) {
        SCOPED_TRACE(std::to_string(c.documentAllows) + std::to_string(c.editorAllows));
        AnsweringEditor editor(c.editorAllows);
        editor.SetFileBytes("x-x");
        CFindSearchEngine engine;
        engine.SetFindText(QStringLiteral("x"), false, false);
        engine.SetReplacementText(QStringLiteral("yy"), true);
        EXPECT_EQ(ReplaceAllInEditorText(engine, editor, [&c] { return c.documentAllows; }), c.count);
        QByteArray bytes;
        ASSERT_TRUE(editor.FileBytes(&bytes));
        EXPECT_EQ(bytes, c.after);
    }
}

// Holds a Replace All off the UI thread until released or stopped.
struct WorkGate {
    std::atomic<bool> entered = false;
    std::atomic<bool> released = false;
    static void Hold(CFindDialog& dialog, const std::shared_ptr<WorkGate>& gate) {
        dialog.SetWorkHook([gate](const CStopFlag& stop) {
            gate->entered = true;
            EXPECT_TRUE(HoldsWithin([&] { return gate->released || stop.IsSet(); }));
        });
    }
};

// Replace All in a text window runs off the UI thread, Find Next standing for Stop meanwhile. However it
// ends before the work is done (Stop, the dialog closed, the window closed) the text is left whole, and the
// count tells what happened; run to its end it is one undo step.
TEST_F(FindTest, ReplaceAllInATextRunsOffTheUiThreadAndEndsWithTheTextWholeOrReplaced) {
    enum class End { kRunsOut, kStop, kDialogClosed, kWindowClosed };
    const struct {
        const char* name;
        End end;
        const char* told;  // the last message, empty for none
    } cases[] = {
        {"runs out", End::kRunsOut, "Replaced all occurrences (3)."},
        {"stop", End::kStop, "Stopped after 0 replacement(s) in 0 item(s). The rest was left as it was."},
        {"dialog closed", End::kDialogClosed, ""},
        {"window closed", End::kWindowClosed, "Replaced 0 occurrences."},
    };
    const QByteArray before = "x-x\r\nx\rend";
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QPointer<CTextEditDocument> document = OpenText(QStringLiteral("%1.txt").arg(row.name), before);
        ASSERT_NE(document, nullptr);
        CTextEditWindow& editor = ViewOf(document).Editor();
        MessageBoxRecorder boxes;
        boxes.answer = IDYES;
        auto dialog = std::make_unique<CReplaceDialog>();
        const auto gate = std::make_shared<WorkGate>();
        WorkGate::Hold(*dialog, gate);
        dialog->SetSearchScope(nullptr, &editor, document);
        dialog->OnInitDialog();
        SetText(*dialog, kFindText, "x");
        dialog->OnFindTextChanged();
        SetText(*dialog, kReplaceText, "yy");
        dialog->OnReplaceAll();
        ASSERT_TRUE(dialog->IsBusy());
        auto* findNext = static_cast<QPushButton*>(FindControl(dialog.get(), kFindNext));
        EXPECT_EQ(findNext->text(), "&Stop");
        ASSERT_TRUE(HoldsWithin([&] { return gate->entered.load(); }));
        EXPECT_EQ(frame_->OutsideChangeCheck(), 0);
        switch (row.end) {
            case End::kRunsOut:
                gate->released = true;
                ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->IsBusy(); }));
                break;
            case End::kStop:
                findNext->click();
                EXPECT_FALSE(dialog->IsBusy());
                break;
            case End::kDialogClosed:
                dialog->reject();
                dialog.reset();
                break;
            case End::kWindowClosed:
                document->OnCloseDocument();
                FlushDeletes();
                gate->released = true;
                ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->IsBusy(); }));
                break;
        }
        gate->released = true;
        EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts.size() > 1 ? boxes.texts.last() : QString(), row.told);
        EXPECT_EQ(frame_->OutsideChangeCheck(), 1);
        if (document == nullptr) continue;
        QByteArray bytes;
        ASSERT_TRUE(editor.FileBytes(&bytes));
        if (row.end == End::kRunsOut) {
            EXPECT_EQ(bytes, "yy-yy\r\nyy\rend");
            editor.EditUndo();
            ASSERT_TRUE(editor.FileBytes(&bytes));
        }
        EXPECT_EQ(bytes, before);
        document->SetModifiedFlag(false);
        document->OnCloseDocument();
        FlushDeletes();
    }
}

// Find Next in a long text searches off the UI thread, Find Next standing for Stop meanwhile. Its match is
// shown only when the text and the caret are as they were when it began; however else it ends, nothing is
// selected and nothing runs on with the dialog or the window.
TEST_F(FindTest, FindNextInALongTextRunsOffTheUiThreadAndShowsOnlyAMatchOfTheTextAsSearched) {
    enum class End {
        kRunsOut,
        kStop,
        kTextEdited,
        kCaretMoved,
        kFindTextEdited,
        kDialogClosed,
        kWindowClosed
    };
    const struct {
        const char* name;
        End end;
        const char* selected;  // afterwards
    } cases[] = {
        {"runs out", End::kRunsOut, "x"},
        {"stop", End::kStop, ""},
        {"text edited", End::kTextEdited, ""},
        {"caret moved", End::kCaretMoved, ""},
        {"find text edited", End::kFindTextEdited, ""},
        {"dialog closed", End::kDialogClosed, ""},
        {"window closed", End::kWindowClosed, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const QPointer<CTextEditDocument> document =
            OpenText(QStringLiteral("%1.txt").arg(row.name), "ab\r\nx ab");
        ASSERT_NE(document, nullptr);
        CTextEditWindow& editor = ViewOf(document).Editor();
        MessageBoxRecorder boxes;
        auto dialog = std::make_unique<CFindDialog>();
        dialog->SetInlineSearchBytes(0);
        const auto gate = std::make_shared<WorkGate>();
        WorkGate::Hold(*dialog, gate);
        dialog->SetSearchScope(nullptr, &editor, document);
        dialog->OnInitDialog();
        SetText(*dialog, kFindText, "x");
        dialog->OnFindTextChanged();
        dialog->OnFindNext();
        ASSERT_TRUE(dialog->IsBusy());
        auto* findNext = static_cast<QPushButton*>(FindControl(dialog.get(), kFindNext));
        EXPECT_EQ(findNext->text(), "&Stop");
        ASSERT_TRUE(HoldsWithin([&] { return gate->entered.load(); }));
        EXPECT_EQ(Selected(editor), "");
        switch (row.end) {
            case End::kRunsOut:
                break;
            case End::kStop:
                findNext->click();
                break;
            case End::kTextEdited:
                editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, 1UL, "!");
                break;
            case End::kCaretMoved:
                editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 1);
                break;
            case End::kFindTextEdited:
                static_cast<QLineEdit*>(FindControl(dialog.get(), kFindText))->textEdited("a");
                break;
            case End::kDialogClosed:
                dialog->reject();
                dialog.reset();
                break;
            case End::kWindowClosed:
                document->SetModifiedFlag(false);
                document->OnCloseDocument();
                FlushDeletes();
                break;
        }
        gate->released = true;
        if (dialog != nullptr) {
            ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog->IsBusy(); }));
            EXPECT_EQ(findNext->text(), "&Find Next");
        }
        EXPECT_TRUE(CBackgroundJobs::StopAndWait(std::chrono::seconds(10)));
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        if (document == nullptr) continue;
        EXPECT_EQ(Selected(editor), row.selected);
        document->SetModifiedFlag(false);
        document->OnCloseDocument();
        FlushDeletes();
    }
}

// Replace changes the match it found only while the text holds it where it was found and it is still
// selected; otherwise it finds again from the caret and changes nothing.
TEST_F(FindTest, ReplaceChangesTheFoundMatchOnlyWhileTheTextStillHoldsItThere) {
    const struct {
        const char* name;
        std::function<void(CTextEditWindow&)> meanwhile;
        const char* after;
        const char* selected;  // the range the Replace selects, as its text and start
        int selectedAt;
    } cases[] = {
        {"as found", [](CTextEditWindow&) {}, "Y-x", "x", 2},
        {"selection moved",
         [](CTextEditWindow& editor) { editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 1, 2); }, "x-x",
         "x", 2},
        {"text edited before it",
         [](CTextEditWindow& editor) { editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "x"); },
         "xx-x", "x", 3},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CTextEditDocument* document = OpenText(QStringLiteral("%1.txt").arg(row.name), "x-x");
        CTextEditWindow& editor = ViewOf(document).Editor();
        MessageBoxRecorder boxes;
        CReplaceDialog dialog;
        dialog.SetSearchScope(nullptr, &editor, document);
        dialog.OnInitDialog();
        SetText(dialog, kFindText, "x");
        SetText(dialog, kReplaceText, "Y");
        dialog.OnReplace();
        ASSERT_EQ(Selected(editor), "x");
        row.meanwhile(editor);
        dialog.OnReplace();
        EXPECT_EQ(editor.text(), row.after);
        EXPECT_EQ(Selected(editor), row.selected);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), row.selectedAt);
        document->SetModifiedFlag(false);
        document->OnCloseDocument();
        FlushDeletes();
    }
}

// After a Replace the next match of a long text is looked for off the UI thread; its end goes on as the
// Replace would have: the next match selected, or the end told and the next Replace starting at the top.
TEST_F(FindTest, TheSearchAfterAReplaceRunsOffTheUiThreadAndEndsAsTheReplace) {
    CTextEditDocument* document = OpenText("after replace.txt", "x-x");
    CTextEditWindow& editor = ViewOf(document).Editor();
    MessageBoxRecorder boxes;
    CReplaceDialog dialog;
    dialog.SetInlineSearchBytes(0);
    dialog.SetSearchScope(nullptr, &editor, document);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, "x");
    SetText(dialog, kReplaceText, "Y");
    auto* replace = static_cast<QPushButton*>(FindControl(&dialog, kReplace));
    const auto replaceOnceIdle = [&] {
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
        dialog.OnReplace();
        EXPECT_TRUE(dialog.IsBusy());
        EXPECT_FALSE(replace->isEnabled()) << "Replace waits for the search";
        ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
        EXPECT_TRUE(replace->isEnabled());
    };
    replaceOnceIdle();  // finds
    EXPECT_EQ(Selected(editor), "x");
    replaceOnceIdle();
    EXPECT_EQ(editor.text(), "Y-x");
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 2);
    replaceOnceIdle();
    EXPECT_EQ(editor.text(), "Y-Y");
    EXPECT_EQ(boxes.texts, QStringList{"Finished searching for \"x\"."});
    EXPECT_TRUE(static_cast<QCheckBox*>(FindControl(&dialog, kStartAtTop))->isChecked());
    document->SetModifiedFlag(false);
    document->OnCloseDocument();
    FlushDeletes();
}

// How many matches of the letter the walk of Find finds in the file's own texts and in the action's.
struct FoundInFile {
    int32_t matches = 0;
    int32_t texts = 0;  // the file's texts that hold one
};
FoundInFile MatchesOf(QChar letter, TQueryDocument& document, TQuerySpecification& action) {
    CFindSearchEngine engine;
    engine.SetFindText(letter, false, false);
    FoundInFile found;
    CTextMatch match;
    for (const DocumentText& property : kDocumentTexts) {
        CText text;
        (document.*property.get)(text);
        const int32_t before = found.matches;
        for (int32_t status = engine.FindFirst(match, text, 0); status == 0;
             status = engine.FindNext(match, 0))
            ++found.matches;
        if (found.matches > before) ++found.texts;
    }
    CActionMatch inAction;
    action.SetSearchEngine(&engine);
    for (int16_t status = action.FindInProperties(inAction, 0, 0, 0); status == 0;
         status = action.FindInNextProperties(inAction, 0))
        ++found.matches;
    action.ClearSearchEngine();
    return found;
}

// Replace All over a file's actions goes a few at a time, the event loop running between two steps; Stop
// between two leaves every action either wholly replaced or untouched, and says how far it got.
TEST_F(FindTest, ReplaceAllInAFileGoesAFewActionsAtATimeAndStopsBetweenTwo) {
    CWinQueryDocument* shop = OpenShop();
    CActionsWindow* window = ActionsWindowOf(shop);
    const ActionItemList items = window->GetActionItemList();
    ASSERT_GE(items.size(), 2);
    std::vector<QString> names;
    for (CActionItem* item : items) names.push_back(item->GetName());
    // A letter of both first names: each of the two actions holds a match.
    QChar letter;
    for (const QChar each : names[0])
        if (each.isLetter() && names[1].contains(each)) letter = each;
    ASSERT_FALSE(letter.isNull());
    const FoundInFile first = MatchesOf(letter, *window->GetQueryDocument(), *items[0]->GetSpecification());
    MessageBoxRecorder boxes;
    boxes.answer = IDYES;
    CReplaceDialog dialog;
    dialog.SetActionsPerStep(1);
    dialog.SetSearchScope(nullptr, nullptr, shop);
    dialog.OnInitDialog();
    SetText(dialog, kFindText, letter);
    dialog.OnFindTextChanged();
    SetText(dialog, kReplaceText, "#");
    Check(dialog, kMatchCase);
    dialog.OnReplaceAll();
    // The file's own texts and its first action are replaced; the rest waits for the next turn.
    ASSERT_TRUE(dialog.IsBusy());
    static_cast<QAbstractButton*>(FindControl(&dialog, kFindNext))->click();
    EXPECT_FALSE(dialog.IsBusy());
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(items[0]->GetName(), QString(names[0]).replace(letter, '#'));
    for (qsizetype at = 1; at < items.size(); ++at) EXPECT_EQ(items[at]->GetName(), names[size_t(at)]);
    EXPECT_EQ(boxes.texts.last(),
              QStringLiteral("Stopped after %1 replacement(s) in %2 item(s). The rest was left as it was.")
                  .arg(first.matches)
                  .arg(first.texts + 1));
    EXPECT_TRUE(shop->IsModified());
    EXPECT_EQ(frame_->OutsideChangeCheck(), 1);
}

// A find engine whose Replace All starts its second walk, on a worker thread, where the test says.
class SplitFindEngine : public CFindSearchEngine {
  public:
    int32_t split = -1;

  protected:
    int32_t ReplaceAllSplit() const override { return split; }
};

// Replace All searched in two halves at once: one Undo gives back every byte and leaves the caret after
// the last replaced match, one Redo replaces them again.
TEST_F(FindTest, ReplaceAllInTwoHalvesIsUndoneAndRedoneWholeWithTheCaretAfterTheLastChange) {
    const QByteArray before = "a rich line\r\nrich\r\n\r\nricher\r\nthe end";
    const QByteArray after = "a RicicH line\r\nRicicH\r\n\r\nRicicHer\r\nthe end";
    const long lastMatchEnd = long(before.lastIndexOf("rich")) + 4;
    AnsweringEditor editor(true);
    editor.SetFileBytes(before);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 15L, 18L);
    SplitFindEngine engine;
    engine.split = int32_t(before.indexOf("\r\n\r\n"));
    engine.SetFindText(QStringLiteral("r(ic)h"), false, true);
    engine.SetReplacementText(QStringLiteral("R\\1\\1H"), true);
    ASSERT_EQ(ReplaceAllInEditorText(engine, editor, [] { return true; }), 3);
    const auto bytesAndCaret = [&editor] {
        QByteArray bytes;
        EXPECT_TRUE(editor.FileBytes(&bytes));
        return std::pair(bytes, editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    };
    EXPECT_EQ(bytesAndCaret(), std::pair(after, 2L)) << "a caret inside the replaced range goes to its start";
    editor.EditUndo();
    EXPECT_EQ(bytesAndCaret(), std::pair(before, lastMatchEnd));
    EXPECT_FALSE(editor.CanUndoChanges()) << "Replace All is one undo step";
    editor.EditRedo();
    EXPECT_EQ(bytesAndCaret(), std::pair(after, lastMatchEnd + 6));
}

// The same texts in UTF-8 and in windows-1252: expressions read characters, never bytes of one.
struct EncodedText {
    const char* name;
    QByteArray (*encode)(const QString&);
};
const EncodedText kEncodings[] = {
    {"utf8.txt", [](const QString& text) { return text.toUtf8(); }},
    {"cp1252.txt", [](const QString& text) { return text.toLatin1(); }},
};

// Replace All hands the editor the engine's new text and records one step of its own: over each encoding,
// line-end form and pattern (matches at the text's edges or next to them, and side by side), whichever way
// the text reaches the editor, it is what replacing match by match gives, one Undo (in any window showing the
// text) gives back every byte unmodified, and one Redo the new text again.
TEST_F(FindTest, ReplaceAllGivesTheEnginesTextAndUndoGivesBackEveryByte) {
    struct Pattern {
        const char* find;
        const char* replacement;
        bool regularExpression;
    };
    const Pattern patterns[] = {{"r(ic)h", "R\\1\\1H", true}, {"rich", "", false}};
    const char* const lineEnds[] = {"\n", "\r\n", "\r", "mixed"};
    const std::pair<const char*, const char*> edges[] = {{"", ""}, {"a ", " z"}};
    enum HandOver { kInEditor, kFromWorker, kStaleText };
    for (const EncodedText& encoding : {kEncodings[0], kEncodings[1]})
        for (const char* lineEnd : lineEnds)
            for (const auto& [lead, trail] : edges)
                for (const Pattern& pattern : patterns)
                    for (const HandOver handOver : {kInEditor, kFromWorker, kStaleText}) {
                        SCOPED_TRACE(std::string(encoding.name) + " " +
                                     QByteArray(lineEnd).toHex().toStdString() + " " + lead + pattern.find +
                                     " " + std::to_string(handOver));
                        const bool mixed = QByteArray(lineEnd) == "mixed";
                        const auto end = [&](const char* mixedEnd) {
                            return QString(mixed ? mixedEnd : lineEnd);
                        };
                        const QByteArray before = encoding.encode(lead + QString("rich line") + end("\r\n") +
                                                                  QString::fromUtf8("\xC3\xA9 richrich") +
                                                                  end("\n") + end("\r") + "end rich" + trail);
                        CFindSearchEngine oneByOne;
                        oneByOne.SetFindText(pattern.find, false, pattern.regularExpression);
                        oneByOne.SetReplacementText(pattern.replacement, true);
                        CTextMatch match;
                        CText text;
                        text.Assign(before.constData(), uint32_t(before.size()));
                        for (int32_t status = oneByOne.FindFirst(match, text, 0);
                             status == CSearchEngine::kFound; status = oneByOne.FindNext(match, 0))
                            oneByOne.ReplaceMatch(match);
                        const QByteArray after = BytesOf(oneByOne.RawText());

                        AnsweringEditor editor(true);
                        AnsweringEditor other(true);
                        editor.SetFileBytes(before);
                        other.ShareTextOf(editor);
                        CFindSearchEngine engine;
                        engine.SetFindText(pattern.find, false, pattern.regularExpression);
                        engine.SetReplacementText(pattern.replacement, true);
                        if (handOver == kInEditor) {
                            EXPECT_EQ(ReplaceAllInEditorText(engine, editor, [] { return true; }), 4);
                        } else if (handOver == kFromWorker) {
                            CText taken;
                            ASSERT_TRUE(EditorTextBytes(editor, taken));
                            ReplacedText replaced = ReplaceAllInText(engine, taken, editor.Encoding());
                            EXPECT_EQ(TakeReplacedText(editor, replaced, [] { return true; }), 4);
                        } else {
                            // A text handed over that is not the editor's is not what undo puts back.
                            CText stale;
                            stale.Assign(before.constData(), uint32_t(before.size()));
                            stale.GetText()[4] = '?';
                            ASSERT_TRUE(editor.ReplaceFileBytesChecked(after, &stale));
                        }
                        QByteArray bytes;
                        ASSERT_TRUE(editor.FileBytes(&bytes));
                        EXPECT_EQ(bytes, after);
                        EXPECT_TRUE(editor.IsBufferModified());
                        other.EditUndo();
                        ASSERT_TRUE(editor.FileBytes(&bytes));
                        EXPECT_EQ(bytes, before);
                        EXPECT_FALSE(editor.IsBufferModified());
                        EXPECT_FALSE(editor.CanUndoChanges()) << "Replace All is one undo step";
                        editor.EditRedo();
                        ASSERT_TRUE(editor.FileBytes(&bytes));
                        EXPECT_EQ(bytes, after);
                        EXPECT_TRUE(editor.IsBufferModified());
                    }
}

// Replace All's step is undone and redone whole whichever way the user asks: the Edit commands, the
// component's own slots (its context menu) and every key the component binds to undo or redo.
TEST_F(FindTest, EveryUndoAndRedoRouteSwapsReplaceAllsStepWhole) {
    const auto press = [](int key, Qt::KeyboardModifiers modifiers) {
        return [key, modifiers](CTextEditWindow& window) {
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(&window, &event);
        };
    };
    using Route = std::function<void(CTextEditWindow&)>;
    const std::pair<const char*, Route> undoRoutes[] = {
        {"Edit Undo", [](CTextEditWindow& window) { window.EditUndo(); }},
        {"undo slot", [](CTextEditWindow& window) { window.undo(); }},
        {"Ctrl+Z", press(Qt::Key_Z, Qt::ControlModifier)},
        {"Alt+Backspace", press(Qt::Key_Backspace, Qt::AltModifier)},
    };
    const std::pair<const char*, Route> redoRoutes[] = {
        {"Edit Redo", [](CTextEditWindow& window) { window.EditRedo(); }},
        {"redo slot", [](CTextEditWindow& window) { window.redo(); }},
        {"Ctrl+Y", press(Qt::Key_Y, Qt::ControlModifier)},
        {"Ctrl+Shift+Z", press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)},
    };
    const QByteArray before = "a rich line\nrich\n\nricher\nthe end";
    const QByteArray after = "a RicicH line\nRicicH\n\nRicicHer\nthe end";
    for (size_t route = 0; route < std::size(undoRoutes); ++route) {
        SCOPED_TRACE(std::string(undoRoutes[route].first) + " / " + redoRoutes[route].first);
        AnsweringEditor editor(true);
        editor.SetFileBytes(before);
        CFindSearchEngine engine;
        engine.SetFindText(QStringLiteral("r(ic)h"), false, true);
        engine.SetReplacementText(QStringLiteral("R\\1\\1H"), true);
        ASSERT_EQ(ReplaceAllInEditorText(engine, editor, [] { return true; }), 3);
        QByteArray bytes;
        undoRoutes[route].second(editor);
        ASSERT_TRUE(editor.FileBytes(&bytes));
        EXPECT_EQ(bytes, before);
        EXPECT_FALSE(editor.IsBufferModified());
        redoRoutes[route].second(editor);
        ASSERT_TRUE(editor.FileBytes(&bytes));
        EXPECT_EQ(bytes, after);
        undoRoutes[route].second(editor);
        ASSERT_TRUE(editor.FileBytes(&bytes));
        EXPECT_EQ(bytes, before);
    }
}

// Where a window stands: its selection's ends and its first shown line and horizontal offset.
struct WindowPlace {
    long anchor;
    long caret;
    long firstLine;
    long xOffset;
    bool operator==(const WindowPlace&) const = default;
};

WindowPlace PlaceOf(QsciScintilla& window) {
    return {window.SendScintilla(QsciScintillaBase::SCI_GETANCHOR),
            window.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS),
            window.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE),
            window.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET)};
}

std::ostream& operator<<(std::ostream& out, const WindowPlace& place) {
    return out << "anchor " << place.anchor << " caret " << place.caret << " first line " << place.firstLine
               << " x " << place.xOffset;
}

// Replace All, its Undo and its Redo leave both windows showing the text where the component's replacement
// of the changed range leaves two windows showing a copy (Undo and Redo then put the caret after the range
// in the window they came from, in view): the caret and selection (before, at, inside and after the range),
// the first shown line (above, inside and below it, as the replacement adds lines) and the horizontal offset.
TEST_F(FindTest, ReplaceAllLeavesEveryWindowWhereReplacingTheChangedRangeWould) {
    struct Spot {
        long line;
        long column;
    };
    struct Place {
        Spot anchor;
        Spot caret;
        long firstLine;
        long xOffset;
    };
    // "rich" stands at column 8 of every fourth line from line 3 to line 55, in 60 lines.
    const std::pair<Place, Place> cases[] = {
        {{{1, 2}, {1, 2}, 0, 0}, {{58, 1}, {58, 1}, 50, 16}},
        {{{3, 8}, {3, 8}, 1, 0}, {{2, 0}, {3, 10}, 30, 0}},
        {{{40, 2}, {20, 3}, 30, 8}, {{1, 0}, {58, 0}, 10, 0}},
        {{{3, 8}, {55, 12}, 57, 0}, {{55, 12}, {55, 12}, 3, 0}},
    };
    QByteArray before;
    for (int line = 0; line < 60; ++line)
        before += QByteArray("line ") + QByteArray::number(line).rightJustified(2, '0') +
                  (line >= 3 && line <= 55 && line % 4 == 3 ? " rich" : "") + QByteArray(" and more words").repeated(12) +
                  "\n";
    for (const auto& [editorPlace, otherPlace] : cases) {
        SCOPED_TRACE(editorPlace.firstLine);
        AnsweringEditor editor(true);
        AnsweringEditor other(true);
        QsciScintilla copy;
        QsciScintilla otherCopy;
        editor.SetFileBytes(before);
        other.ShareTextOf(editor);
        copy.SendScintilla(QsciScintillaBase::SCI_SETTEXT, before.constData());
        otherCopy.setDocument(copy.document());
        const auto place = [](QsciScintilla& window, const Place& at) {
            window.resize(160, 120);
            const auto position = [&](Spot spot) {
                return window.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, spot.line) + spot.column;
            };
            window.SendScintilla(QsciScintillaBase::SCI_SETSELECTION, position(at.caret), position(at.anchor));
            window.SendScintilla(QsciScintillaBase::SCI_SETFIRSTVISIBLELINE, at.firstLine);
            window.SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, at.xOffset);
        };
        for (QsciScintilla* window : {&copy, &otherCopy})
            window->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH,
                                  editor.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTH));
        place(editor, editorPlace);
        place(copy, editorPlace);
        place(other, otherPlace);
        place(otherCopy, otherPlace);
        // The window's Undo and Redo scroll sideways as the component's own undo does, which the copy's
        // range replacement does not: their horizontal offsets are not compared.
        const auto expectSamePlaces = [&](const char* step, bool sameOffsets = true) {
            SCOPED_TRACE(step);
            const auto placeOf = [sameOffsets](QsciScintilla& window) {
                WindowPlace place = PlaceOf(window);
                if (!sameOffsets) place.xOffset = 0;
                return place;
            };
            EXPECT_EQ(placeOf(editor), placeOf(copy));
            EXPECT_EQ(placeOf(other), placeOf(otherCopy));
        };
        expectSamePlaces("before");

        CFindSearchEngine engine;
        engine.SetFindText(QStringLiteral("rich"), false, false);
        engine.SetReplacementText(QStringLiteral("R\nH"), true);
        EXPECT_EQ(ReplaceAllInEditorText(engine, editor, [] { return true; }), 14);
        QByteArray after;
        ASSERT_TRUE(editor.FileBytes(&after));
        const long start = long(std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin());
        const long end = long(std::mismatch(before.rbegin(), before.rend(), after.rbegin()).first - before.rbegin());
        const auto replaceRange = [&](const QByteArray& from, const QByteArray& to) {
            copy.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start, long(from.size()) - end);
            copy.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, long(to.size()) - start - end,
                               to.constData() + start);
        };
        const auto stepInCopy = [&](QsciScintilla& window, const QByteArray& from, const QByteArray& to) {
            replaceRange(from, to);
            window.SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, long(to.size()) - end);
            window.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
        };
        replaceRange(before, after);
        expectSamePlaces("Replace All");
        other.EditUndo();
        stepInCopy(otherCopy, after, before);
        expectSamePlaces("Undo", false);
        editor.EditRedo();
        stepInCopy(copy, before, after);
        expectSamePlaces("Redo", false);
    }
}

struct ReplaceCase {
    const char* find;
    const char* replacement;
    bool matchCase;
    const char* before;
    const char* after;
    int count;
};
const ReplaceCase kCharacterReplaces[] = {
    {"(.)</b>", "\\1</i>", true, "caf\u00e9</b> and na\u00efve</b> end</b>x",
     "caf\u00e9</i> and na\u00efve</i> end</i>x", 3},
    {"caf.", "X", true, "Caf\u00e9 caf\u00e9!", "Caf\u00e9 X!", 1},
    {"(Caf.)(<| )", "[\\1]\\2", true, "Caf\u00e9<b> Caf\u00e9 ", "[Caf\u00e9]<b> [Caf\u00e9] ", 2},
    {"\u00fc(.)er", "<\\1>", false, "\u00dcber und \u00fcber", "<b> und <b>", 2},
    {"[[:alpha:]]+", "w", true, "\u00e9t\u00e9 na\u00efve", "w w", 2},
    {"\u00e9t\u00e9", "summer", false, "\u00c9T\u00c9 \u00e9t\u00e9", "summer summer", 2},
};

TEST_F(FindTest, ReplaceAllReadsEachTextByItsOwnCharactersInAWindowAndAcrossTheProject) {
    for (const ReplaceCase& c : kCharacterReplaces) {
        const QString before = QString::fromUtf8(c.before), after = QString::fromUtf8(c.after);
        for (const EncodedText& encoding : kEncodings) {
            SCOPED_TRACE(std::string(encoding.name) + " " + c.find);
            MessageBoxRecorder boxes;
            boxes.answer = IDYES;
            // Fills the dialog with the case, replaces all and checks the count it reports.
            const auto replaceAll = [&](CReplaceDialog& dialog) {
                SetText(dialog, kFindText, QString::fromUtf8(c.find));
                SetText(dialog, kReplaceText, QString::fromUtf8(c.replacement));
                Check(dialog, kRegularExpression);
                Check(dialog, kMatchCase, c.matchCase);
                dialog.OnReplaceAll();
                ASSERT_TRUE(ProcessEventsUntil([&] { return !dialog.IsBusy(); }));
                EXPECT_EQ(boxes.texts.last(), QStringLiteral("Replaced all occurrences (%1).").arg(c.count));
            };
            // The current window.
            CTextEditDocument* document = OpenText(encoding.name, encoding.encode(before));
            CTextEditWindow& editor = ViewOf(document).Editor();
            CReplaceDialog window;
            window.SetSearchScope(nullptr, &editor, document);
            window.OnInitDialog();
            replaceAll(window);
            QByteArray bytes;
            ASSERT_TRUE(editor.FileBytes(&bytes));
            EXPECT_EQ(bytes, encoding.encode(after));
            document->SetModifiedFlag(false);
            document->OnCloseDocument();
            FlushDeletes();

            // Every file of the project, opened by the dialog.
            FakeProjectFiles project;
            project.Add(WriteFile(encoding.name, encoding.encode(before)), ProjectFileKind::TextFile);
            SetProjectFiles(&project);
            CReplaceDialog dialog;
            dialog.SetSearchScope(nullptr, nullptr, nullptr);
            dialog.OnInitDialog();
            Check(dialog, kProjectRadio);
            dialog.OnScopeChosen(CFindDialog::kProject);
            replaceAll(dialog);
            auto* view = FindOpenWindow<CTextEditView>();
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->GetTextDocument()->DoSave(view->GetTextDocument()->PathName()));
            ASSERT_TRUE(WritesEnded(*view->GetTextDocument()));
            QFile saved(view->GetTextDocument()->PathName());
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_EQ(saved.readAll(), encoding.encode(after));
            view->GetTextDocument()->OnCloseDocument();
            SetProjectFiles(nullptr);
            FlushDeletes();
        }
    }
}

TEST_F(FindTest, FindIgnoringCaseFoldsAccentedLettersOfBothEncodings) {
    for (const EncodedText& encoding : kEncodings) {
        SCOPED_TRACE(encoding.name);
        CTextEditDocument* document =
            OpenText(encoding.name, encoding.encode(QString::fromUtf8("x \u00c9t\u00c9 \u00fcber")));
        CTextEditWindow& editor = ViewOf(document).Editor();
        MessageBoxRecorder boxes;
        CFindDialog dialog;
        dialog.SetSearchScope(nullptr, &editor, document);
        dialog.OnInitDialog();
        Check(dialog, kStartAtTop);
        dialog.OnStartAtTop();
        SetText(dialog, kFindText, QString::fromUtf8("\u00e9t\u00e9"));
        dialog.OnFindNext();
        EXPECT_EQ(Selected(editor), QString::fromUtf8("\u00c9t\u00c9")) << "a plain search";
        SetText(dialog, kFindText, QString::fromUtf8("\u00dcB(.)R"));
        Check(dialog, kRegularExpression);
        dialog.OnFindNext();
        EXPECT_EQ(Selected(editor), QString::fromUtf8("\u00fcber"));
        document->OnCloseDocument();
        FlushDeletes();
    }
}

// Tab walks the dialog's fields and buttons in the order they stand.
TEST_F(FindTest, TabGoesFromTheFoundTextToItsReplacementAndThroughTheButtons) {
    CReplaceDialog dialog;
    const auto nextOnTab = [&dialog](QWidget* from) {
        for (QWidget* next = from->nextInFocusChain(); next != from; next = next->nextInFocusChain())
            if (next != &dialog && (next->focusPolicy() & Qt::TabFocus) != 0) return next;
        return from;
    };
    const int order[][2] = {{kFindText, kReplaceText}, {kFindNext, kReplace}, {kReplace, kReplaceAll}};
    for (const auto& [from, to] : order)
        EXPECT_EQ(nextOnTab(FindControl(&dialog, from)), FindControl(&dialog, to)) << from;
}

}  // namespace
