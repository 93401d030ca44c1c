/*
 * Checks the commands of the action tree, called directly or through synthetic key and mouse
 * events: renaming, opening, choosing data sources, grouping, moving, deleting and undoing. The
 * first fixture shows a window with a Search1 and an Other action; the second builds on it and
 * replaces these with a small nested tree. Part of the work waits for the event loop, the rename
 * timer or the end of a data source's open, so the tests run those steps by hand. Outcomes are
 * read from labels, specifications, the modified flag and the recorded message boxes.
 */
#include "ActionTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionDragList.h"
#include "actions/resources/ActionIds.h"
#include "browser/common/DataSourceDescriptor.h"
#include "model/FourCC.h"
#include "model/specs/ReturnBranchSpecifications.h"
#include "model/specs/SearchSpecification.h"
#include "platform/MessageBox.h"
#include "platform/ModelText.h"
#include "shell/AdminApplication.h"
#include "shell/DataSourceBrowserDouble.h"
#include "shell/WinQueryDocument.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <functional>

namespace {

// An application-file document that can be made read-only.
class CommandsDocument : public CWinQueryDocument {
  public:
    // Ignores its arguments and answers from the flag, so a test can turn the document read-only
    // halfway through, with no file involved.
    bool CanModify(bool, bool, QWidget*) override { return editable; }
    bool editable = true;
};

// Records the HTML pages the document asks to open.
class HtmlWindows : public IActionWindowServices {
  public:
    void OpenHtmlWindow(int32_t pageId, CWinQueryDocument*, IActionItem* item) override {
        pages.push_back(pageId);
        lastItem = item;
    }
    std::vector<int32_t> pages;
    // Not reset when a test clears the pages, so it tells something just after a page was
    // recorded.
    IActionItem* lastItem = nullptr;
};

QString TextOf(const CText& text) {
    QString string;
    TextToCString(text, string);
    return string;
}

class ActionTreeCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        document.AddView(&window);
        window.SetQueryDocument(&queryDocument);
        window.LoadTree("file.vaf");
        // The window gets a fixed size and is shown because the mouse tests work out their points
        // from the rows as laid out.
        window.resize(600, 400);
        window.show();
        search = Add(1, "Search1");
        other = Add(8, "Other");
        Tree().RootNode()->setExpanded(true);
    }
    // Members are destroyed in reverse order, the window before the document, so it is detached
    // here and the document is not left with a view that is gone.
    void TearDown() override { document.RemoveView(&window); }

    CActionTreeCtrl& Tree() { return window.Tree(); }
    CActionItem* Add(int32_t type, const QString& name, QTreeWidgetItem* parent = nullptr) {
        return AddAction(window, type, name, parent);
    }
    // Delivers the press before returning and with no text, so it serves for command keys but
    // types no letter.
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, keys);
        QApplication::sendEvent(target, &press);
    }
    void Mouse(QEvent::Type type, const QPoint& point, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // An item view takes its mouse events at the viewport, so the points are in viewport
        // coordinates. The left button counts as held except on a release, as with a real mouse.
        QWidget* viewport = Tree().viewport();
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, keys);
        QApplication::sendEvent(viewport, &event);
    }
    // Whether the data source went to the selection; the browser answers the open at once.
    bool SetDataSourceOnSelection() {
        int answers = 0;
        bool set = false;
        Tree().SetDataSourceOnSelection([&](bool answer) {
            ++answers;
            set = answer;
        });
        EXPECT_EQ(answers, 1);
        return set;
    }
    // Whether the actions window opened the action: it hands its tree to the action's open editor.
    bool OpensAfterEvents(CActionItem* item) {
        CActionWindow editor(0);
        // Opening is put off to the event loop, so the editor is set before the events run; if the
        // action is opened, the editor has been handed this tree.
        item->SetEditorWindow(&editor);
        QApplication::processEvents();
        // The editor is a local, so the item must let go of it before the function returns.
        item->SetEditorWindow(nullptr);
        return editor.GetActionTree() == &Tree();
    }

    TQueryDocument queryDocument;
    CommandsDocument document;
    CActionsWindow window;
    CActionItem* search = nullptr;
    CActionItem* other = nullptr;
};

TEST_F(ActionTreeCommandsTest, TheLabelEditorRenamesOrStaysOpen) {
    // A taken or empty name keeps the editor open with the old name still in the tree, the item
    // and the specification; an accepted one reaches all three and closes it.
    const struct {
        const char* typed;
        const char* label;
        bool stillEditing;
    } cases[] = {
        {"search1", "search1", false},  // a change of case of its own name
        {"OTHER", "Search1", true},     // another action's name in any case
        {"", "Search1", true},
        {"Found_2", "Found_2", false},
    };
    MessageBoxRecorder boxes;  // the taken name is refused with its reason
    for (const auto& c : cases) {
        Tree().SelectOnly(search->GetTreeNode());
        Key(&Tree(), Qt::Key_F2);
        ASSERT_TRUE(Tree().IsRenaming());
        EXPECT_EQ(Tree().LabelEditor().text(), "Search1");
        EXPECT_EQ(Tree().EditedNode(), search->GetTreeNode());
        Tree().LabelEditor().setText(c.typed);
        Key(&Tree().LabelEditor(), Qt::Key_Return);
        EXPECT_EQ(search->GetTreeNode()->text(0), c.label) << c.typed;
        EXPECT_EQ(search->GetName(), c.label) << c.typed;
        EXPECT_EQ(TextOf(search->GetSpecification()->Name()), c.label) << c.typed;
        EXPECT_EQ(Tree().IsRenaming(), c.stillEditing) << c.typed;
        // Closes the editor that a refused name left open, so that every case ends without one.
        Key(&Tree().LabelEditor(), Qt::Key_Escape);
        EXPECT_FALSE(Tree().IsRenaming());
        // Puts name and label back, because the next case expects to start from Search1.
        search->Rename("Search1");
        search->GetTreeNode()->setText(0, "Search1");
    }
}

// Every kind of key the label editor can receive, delivered as the application delivers a typed key: the
// shortcut check first, then the press to the receiver and, while that ignores it, to its parents.
TEST_F(ActionTreeCommandsTest, KeysTypedWhileRenamingGoToTheEditorAndEndWithTheNewName) {
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The rows build on one another and cannot be reordered: each gives the whole text after its
    // key. Left and then Delete takes the 2 out of Find_Pr2. Shift+Home and Ctrl+A select the
    // whole text, and the End that follows later drops the selection; without it the next letter
    // would replace the name.
    const struct {
        bool atTree;  // typed while the tree, not the editor, has the focus
        int key;
        Qt::KeyboardModifiers keys;
        const char* text;
        const char* shown;
    } typed[] = {
        {false, Qt::Key_F, shift, "F", "F"},  // replaces the selected label
        {false, Qt::Key_I, {}, "i", "Fi"},
        {true, Qt::Key_N, {}, "n", "Fin"},
        {false, Qt::Key_D, {}, "d", "Find"},
        {false, Qt::Key_Underscore, shift, "_", "Find_"},
        {false, Qt::Key_P, shift, "P", "Find_P"},
        {false, Qt::Key_R, {}, "r", "Find_Pr"},
        {false, Qt::Key_Minus, {}, "-", "Find_Pr"},  // refused with a beep
        {false, Qt::Key_Space, {}, " ", "Find_Pr_"},
        {false, Qt::Key_Backspace, {}, "", "Find_Pr"},
        {false, Qt::Key_2, {}, "2", "Find_Pr2"},
        {false, Qt::Key_Left, {}, "", "Find_Pr2"},
        {false, Qt::Key_Delete, {}, "", "Find_Pr"},
        {false, Qt::Key_Home, shift, "", "Find_Pr"},
        {false, Qt::Key_End, {}, "", "Find_Pr"},
        {false, Qt::Key_Up, {}, "", "Find_Pr"},
        {false, Qt::Key_Down, {}, "", "Find_Pr"},
        {false, Qt::Key_PageDown, {}, "", "Find_Pr"},
        {false, Qt::Key_F2, {}, "", "Find_Pr"},
        {false, Qt::Key_A, ctrl, "\x01", "Find_Pr"},
        {false, Qt::Key_C, ctrl, "\x03", "Find_Pr"},
        {false, Qt::Key_S, ctrl, "\x13", "Find_Pr"},
        {false, Qt::Key_Return, Qt::AltModifier, "\r", "Find_Pr"},
        {true, Qt::Key_Down, {}, "", "Find_Pr"},
        {false, Qt::Key_End, {}, "", "Find_Pr"},
        {false, Qt::Key_O, {}, "o", "Find_Pro"},
        {false, Qt::Key_D, {}, "d", "Find_Prod"},
        {false, Qt::Key_U, {}, "u", "Find_Produ"},
        {false, Qt::Key_C, {}, "c", "Find_Produc"},
        {false, Qt::Key_T, {}, "t", "Find_Product"},
        {false, Qt::Key_S, {}, "s", "Find_Products"},
    };
    Tree().SelectOnly(search->GetTreeNode());
    Tree().BeginRename();
    ASSERT_TRUE(Tree().IsRenaming());
    for (const auto& k : typed) {
        // A key sent to the tree has to end up in the open editor just the same, as the n of "Fin"
        // does.
        QWidget* target = k.atTree ? static_cast<QWidget*>(&Tree()) : &Tree().LabelEditor();
        // No shortcut of the program takes the key here, so the press follows whatever the check answers.
        QKeyEvent shortcut(QEvent::ShortcutOverride, k.key, k.keys, k.text);
        // A new event starts out accepted, while Qt sends this check ignored, so that accepting it
        // is the receiver's own doing.
        shortcut.ignore();
        QApplication::sendEvent(target, &shortcut);
        QKeyEvent press(QEvent::KeyPress, k.key, k.keys, k.text);
        QApplication::sendEvent(target, &press);
        ASSERT_TRUE(Tree().IsRenaming()) << k.shown;
        EXPECT_EQ(Tree().LabelEditor().text(), QString(k.shown));
        // Keys such as Up, Down and PageDown must not move the selection in the tree behind the
        // editor.
        EXPECT_EQ(Tree().SelectedItemsInOrder(), QList<QTreeWidgetItem*>{search->GetTreeNode()}) << k.shown;
    }
    Key(&Tree().LabelEditor(), Qt::Key_Return);
    EXPECT_FALSE(Tree().IsRenaming());
    EXPECT_EQ(search->GetTreeNode()->text(0), "Find_Products");
    EXPECT_EQ(TextOf(search->GetSpecification()->Name()), "Find_Products");
}

// Letters of any script are kept when the name's encoding holds them; one it cannot hold is refused with a
// message naming it, never dropped in silence.
TEST_F(ActionTreeCommandsTest, RenamingKeepsTheLettersTheNamesEncodingHolds) {
    MessageBoxRecorder boxes;
    // Sends each character as the text of a press with key code 0, so the editor has nothing but
    // the text to go by.
    const auto type = [this](const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&Tree().LabelEditor(), &press);
        }
    };
    // A new action's name is stored as UTF-8.
    Tree().SelectOnly(search->GetTreeNode());
    // The label starts out selected, so the first letter typed replaces it.
    Tree().BeginRename();
    type(QString::fromUtf8("Kundensuche f\u00fcr Caf\u00e9 \u0159"));
    Key(&Tree().LabelEditor(), Qt::Key_Return);
    // The blanks became underscores. UTF-8 holds all the letters, so no message is due.
    EXPECT_EQ(search->GetName(), QString::fromUtf8("Kundensuche_f\u00fcr_Caf\u00e9_\u0159"));
    EXPECT_EQ(QByteArray(search->GetSpecification()->Name().GetText()),
              QByteArray("Kundensuche_f\xc3\xbcr_Caf\xc3\xa9_\xc5\x99"));
    EXPECT_TRUE(boxes.texts.isEmpty());

    // A name read in windows-1252 keeps it: "\u0159" has no byte there.
    CText stored("Alt\xe9");
    // The specification is changed behind the item's back; renaming to the same letters brings the
    // item's name in step, and the label is then set to match.
    other->GetSpecification()->SetName(stored);
    ASSERT_TRUE(other->Rename(QString::fromUtf8("Alt\u00e9")));
    other->GetTreeNode()->setText(0, other->GetName());
    Tree().SelectOnly(other->GetTreeNode());
    Tree().BeginRename();
    // Moves to the end without selecting, so what is typed is added to the name instead of
    // replacing it.
    Tree().LabelEditor().end(false);
    type(QString::fromUtf8("_\u00fc\u0159s"));
    // Just the letter without a byte is left out; those typed before and after it stay.
    EXPECT_EQ(Tree().LabelEditor().text(), QString::fromUtf8("Alt\u00e9_\u00fcs"));
    ASSERT_TRUE(WaitFor([&] { return !boxes.texts.empty(); })) << "told once the edit is over";
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts.front().contains(QString::fromUtf8("\u0159")));
    Key(&Tree().LabelEditor(), Qt::Key_Return);
    // The added letter is stored as the single byte fc, where UTF-8 would take two, so the name
    // has kept its encoding.
    EXPECT_EQ(QByteArray(other->GetSpecification()->Name().GetText()), QByteArray("Alt\xe9_\xfcs"));
}

TEST_F(ActionTreeCommandsTest, EscapeAbandonsAndAForcedEndClosesOnARefusedName) {
    Tree().SelectOnly(search->GetTreeNode());
    Tree().BeginRename();
    Tree().LabelEditor().setText("Changed");
    Key(&Tree(), Qt::Key_Escape);  // keys to the tree go to the editor while it is open
    EXPECT_FALSE(Tree().IsRenaming());
    EXPECT_EQ(search->GetName(), "Search1");

    Tree().BeginRename();
    // Differs from the label Other in case alone, which is enough for the name to count as taken.
    Tree().LabelEditor().setText("other");
    MessageBoxRecorder boxes;
    // Ended this way the editor closes although the name is refused, while Return would have kept
    // it open.
    Tree().EndRename(1);
    EXPECT_FALSE(Tree().IsRenaming());
    EXPECT_EQ(search->GetName(), "Search1");
    EXPECT_TRUE(boxes.texts.isEmpty());  // said once the command that forced the end has run
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts, QStringList{LoadResourceString(ActionIds::IDS_ACTION_NAME_TAKEN).arg("other")});

    Tree().SelectOnly(Tree().RootNode());
    Tree().BeginRename();
    EXPECT_FALSE(Tree().IsRenaming());  // the file is not renamed here
}

TEST_F(ActionTreeCommandsTest, AReadOnlyDocumentKeepsItsNames) {
    Tree().SelectOnly(search->GetTreeNode());
    Tree().BeginRename();
    Tree().LabelEditor().setText("Changed");
    // Turned read-only after the editor has opened, so the refusal must come when the name is
    // applied.
    document.editable = false;
    Key(&Tree().LabelEditor(), Qt::Key_Tab);
    EXPECT_TRUE(Tree().IsRenaming());
    EXPECT_FALSE(Tree().RenameSelected("Changed"));
    EXPECT_EQ(search->GetName(), "Search1");
}

TEST_F(ActionTreeCommandsTest, RenamingFollowsIntoBranchDestinations) {
    // The rename is from Search1 to Found. A branch follows it whatever its path says, so the one
    // with another file's path changes too. The lower-case search1 stays, although a name in
    // another case does count as taken.
    const struct {
        const char* destination;
        const char* path;
        const char* after;
    } branches[] = {
        {"Search1", "", "Found"},
        {"Search1", "/elsewhere/other.vaf", "Found"},
        {"search1", "", "search1"},  // names are followed exactly
        {"Other", "", "Other"},
    };
    std::vector<TBranchSpecification*> specifications;
    for (const auto& b : branches) {
        auto* branch = dynamic_cast<TBranchSpecification*>(Add(21, "Branch")->GetSpecification());
        ASSERT_NE(branch, nullptr);
        CStringToText(b.destination, branch->DestinationAction());
        CStringToText(b.path, branch->DestinationPath());
        specifications.push_back(branch);
    }
    // The branches are set up before the rename, since it is the rename that goes through them.
    Tree().SelectOnly(search->GetTreeNode());
    EXPECT_TRUE(Tree().RenameSelected("Found"));
    EXPECT_EQ(search->GetTreeNode()->text(0), "Found");
    for (size_t i = 0; i < specifications.size(); ++i) {
        EXPECT_EQ(TextOf(specifications[i]->DestinationAction()), branches[i].after) << i;
    }
    // RenameSelected applies the name without the label editor, so no node is left as the edited
    // one.
    EXPECT_EQ(Tree().EditedNode(), nullptr);
}

// A name another action has is refused with the reason, by the label editor and by Replace alike, and
// leaves the file as it was; typing a name marks nothing until the rename is applied.
TEST_F(ActionTreeCommandsTest, ARefusedNameSaysWhyAndMarksNothing) {
    const auto typeInEditor = [this](const QString& name) {
        Tree().SelectOnly(search->GetTreeNode());
        Tree().BeginRename();
        // Selects the whole text, so the first letter typed replaces the old name.
        Key(&Tree().LabelEditor(), Qt::Key_A, Qt::ControlModifier);
        for (QChar c : name) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&Tree().LabelEditor(), &press);
        }
        EXPECT_EQ(Tree().LabelEditor().text(), name);
        Key(&Tree().LabelEditor(), Qt::Key_Return);
        // Read before the Escape below, which closes the editor that a refusal left open. An
        // editor closed by Return means the name was taken over.
        const bool renamed = !Tree().IsRenaming();
        Key(&Tree().LabelEditor(), Qt::Key_Escape);
        return renamed;
    };
    const auto replace = [this](const QString& name) {
        Tree().SelectOnly(search->GetTreeNode());
        return Tree().RenameSelected(name);
    };
    const std::function<bool(const QString&)> paths[] = {typeInEditor, replace};
    for (const auto& rename : paths) {
        MessageBoxRecorder boxes;
        // The message must quote the name as it was typed, not as the other action spells it.
        EXPECT_FALSE(rename("oTHER"));
        EXPECT_EQ(boxes.texts,
                  QStringList{LoadResourceString(ActionIds::IDS_ACTION_NAME_TAKEN).arg("oTHER")});
        EXPECT_EQ(search->GetName(), "Search1");
        EXPECT_EQ(search->GetTreeNode()->text(0), "Search1");
        EXPECT_FALSE(document.IsModified());

        EXPECT_TRUE(rename("Found"));
        // Still the one box from the refusal: a rename that works says nothing.
        EXPECT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(document.IsModified());
        document.SetModified(false);
        // Takes the name back and clears the flag, so the second path starts from the same state
        // as the first.
        ASSERT_TRUE(replace("Search1"));
        document.SetModified(false);
    }
}

TEST_F(ActionTreeCommandsTest, EnterOpensTheOneSelectedAction) {
    Tree().SelectOnly(other->GetTreeNode());
    Key(&Tree(), Qt::Key_Return);
    EXPECT_TRUE(OpensAfterEvents(other));
    // Selecting a node this way changes the selection without making it the current item, so Enter
    // has to go by the selection.
    other->GetTreeNode()->setSelected(false);
    search->GetTreeNode()->setSelected(true);
    Key(&Tree(), Qt::Key_Return);
    EXPECT_TRUE(OpensAfterEvents(search));
    // With both selected there is no single action for Enter to open.
    other->GetTreeNode()->setSelected(true);
    Key(&Tree(), Qt::Key_Return);
    EXPECT_FALSE(OpensAfterEvents(search));
}

TEST_F(ActionTreeCommandsTest, ASlowSecondClickRenamesAndADoubleClickOpens) {
    QTreeWidgetItem* node = other->GetTreeNode();
    // The node is selected beforehand, so one more click on its label is the slow second click
    // that asks for a rename.
    Tree().SelectOnly(node);
    const QPoint label = Tree().LabelRect(node).center();

    Mouse(QEvent::MouseButtonPress, label);
    Mouse(QEvent::MouseButtonRelease, label);
    Mouse(QEvent::MouseButtonDblClick, label);
    Mouse(QEvent::MouseButtonRelease, label);
    EXPECT_TRUE(OpensAfterEvents(other));
    // The first click of the pair started the rename timer, and the double click leaves it
    // running. The timer is fired by hand here instead of being waited for, and after a double
    // click it must not start a rename.
    ASSERT_NE(Tree().RenameTimer(), 0);
    Tree().OnTimer();  // the double-click time is over
    EXPECT_FALSE(Tree().IsRenaming());

    Mouse(QEvent::MouseButtonPress, label);
    Mouse(QEvent::MouseButtonRelease, label);
    EXPECT_FALSE(Tree().IsRenaming());  // not before the double-click time
    ASSERT_NE(Tree().RenameTimer(), 0);
    // No double click came this time, so the same timer does open the editor, and is used up by
    // it.
    Tree().OnTimer();
    EXPECT_EQ(Tree().RenameTimer(), 0);
    EXPECT_TRUE(Tree().IsRenaming());
    EXPECT_EQ(Tree().EditedNode(), node);

    Mouse(QEvent::MouseButtonPress, Tree().LabelRect(search->GetTreeNode()).center());
    EXPECT_FALSE(Tree().IsRenaming());  // a press in the tree ends the rename
}

TEST_F(ActionTreeCommandsTest, DoubleClickOnAnAttributeIconOpensItsPage) {
    // The value 15 has its four low bits set; the cases below click slots 0 to 3, the last of
    // which opens no page.
    other->SetAttributeBits(15);
    Tree().RefreshAttributes(other);
    const QRect cell = Tree().visualRect(Tree().indexFromItem(other->GetTreeNode(), 1));
    const struct {
        int slot;
        std::vector<int32_t> pages;
    } cases[] = {{0, {CWinQueryDocument::kResultsPage}},
                 {1, {CWinQueryDocument::kNoResultsPage}},
                 {2, {CWinQueryDocument::kErrorPage}},
                 {3, {}}};
    HtmlWindows htmlWindows;
    SetActionWindowServices(&htmlWindows);
    for (const auto& c : cases) {
        htmlWindows.pages.clear();
        Tree().ClearSelection();
        // Both are selected first, so that a click which opens a page shows as the selection
        // shrinking from 2 to the clicked action.
        search->GetTreeNode()->setSelected(true);
        other->GetTreeNode()->setSelected(true);
        // Slots are 16 wide and the click goes 8 in, to the middle: slot 2 is hit at 2 * 16 + 8 =
        // 40 from the cell's left edge.
        Mouse(QEvent::MouseButtonDblClick, QPoint(cell.left() + c.slot * 16 + 8, cell.center().y()));
        EXPECT_EQ(htmlWindows.pages, c.pages) << c.slot;
        const bool opened = !c.pages.empty();
        EXPECT_EQ(Tree().SelectedItemsInOrder().size(), opened ? 1 : 2) << c.slot;
        if (opened) {
            EXPECT_EQ(htmlWindows.lastItem, other);
        }
    }
    htmlWindows.pages.clear();
    other->SetAttributeBits(0);
    // The same spot as slot 0 above, but with the bits cleared there is no page to open.
    Mouse(QEvent::MouseButtonDblClick, QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_TRUE(htmlWindows.pages.empty());
    // The registered services are a local object, so they are taken out before it is destroyed.
    SetActionWindowServices(nullptr);
}

TEST_F(ActionTreeCommandsTest, OnePickedDataSourceGoesToEverySelectedDatabaseAction) {
    CAdminApplication application;
    FakeDataSourceBrowser browser;
    browser.AddTable("dbo", "Orders");
    CDSPref sales;
    sales.HostType = FourCC("odbc");
    sales.Name = "Sales";
    sales.HostName = "sales-dsn";
    CActionItem* insert = Add(2, "Insert");
    auto* searchSpecification = dynamic_cast<TSearchSpecification*>(search->GetSpecification());
    CTextArray tables;
    // Given without an owner and in lower case, to show that the picked source also qualifies the
    // table names.
    tables.Add(new CText("orders"));
    searchSpecification->SetTables(&tables);
    other->GetTreeNode()->setSelected(true);
    EXPECT_FALSE(Tree().CanSetDataSource());
    // The selection now mixes two actions that take a data source with one that takes none, and
    // the command is available all the same.
    for (CActionItem* item : {search, other, insert}) item->GetTreeNode()->setSelected(true);
    EXPECT_TRUE(Tree().CanSetDataSource());

    EXPECT_FALSE(SetDataSourceOnSelection());  // the dialog is cancelled
    EXPECT_TRUE(insert->GetDataSourceName().isEmpty());
    EXPECT_FALSE(document.IsModified());

    browser.choice = &sales;
    EXPECT_TRUE(SetDataSourceOnSelection());
    // One dialog was for the cancelled try and one for the whole selection; asking once per action
    // would give more.
    EXPECT_EQ(browser.dialogsShown, 2);
    for (CActionItem* item : {search, insert}) {
        EXPECT_EQ(item->GetDataSourceName(), "Sales");
        EXPECT_EQ(item->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn), "Sales");
    }
    EXPECT_TRUE(other->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn).isEmpty());
    // The catalog of the chosen source turned orders into dbo.Orders.
    searchSpecification->GetTables(tables);
    ASSERT_EQ(tables.GetCount(), 1u);
    EXPECT_EQ(TextOf(*tables.GetAt(0)), "dbo.Orders");
    tables.DeleteAll();
    EXPECT_TRUE(document.IsModified());

    document.editable = false;
    // The choice is still set and the actions still selected, so the read-only document is what
    // refuses.
    EXPECT_FALSE(SetDataSourceOnSelection());
    EXPECT_FALSE(Tree().CanSetDataSource());
}

// The data source goes to the actions selected when it was chosen: not to those selected while it opens,
// nor to one deleted meanwhile.
TEST_F(ActionTreeCommandsTest, APickedDataSourceGoesToTheActionsItWasChosenFor) {
    CAdminApplication application;
    FakeDataSourceBrowser browser;
    CDSPref sales;
    sales.HostType = FourCC("odbc");
    sales.Name = "Sales";
    sales.HostName = "sales-dsn";
    browser.choice = &sales;
    browser.opensWait = true;
    CActionItem* update = Add(3, "Update");
    CActionItem* insert = Add(2, "Insert");
    for (CActionItem* item : {search, insert}) item->GetTreeNode()->setSelected(true);
    int answers = 0;
    // Counts true answers alone, so the 1 expected below means one success for the whole pick and
    // not one per action.
    Tree().SetDataSourceOnSelection([&](bool set) { answers += set ? 1 : 0; });

    // Insert is deleted, then freed as the next deletion empties the undo list.
    for (CActionItem* deleted : {insert, other}) {
        Tree().SelectOnly(deleted->GetTreeNode());
        Tree().DeleteWithoutQuestion();
    }
    Tree().SelectOnly(update->GetTreeNode());
    browser.FinishOpens();
    // The pick still counts as a success although one of its two actions is gone.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(search->GetDataSourceName(), "Sales");
    EXPECT_TRUE(update->GetDataSourceName().isEmpty());
    EXPECT_TRUE(update->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn).isEmpty());
}

// Per action the latest choice wins, whichever open ends last; an action of the selection that is
// deleted while the open runs takes nothing from the others.
TEST_F(ActionTreeCommandsTest, EachActionKeepsTheDataSourceChosenLastForIt) {
    CAdminApplication application;
    FakeDataSourceBrowser browser;
    CDSPref slow, loaded;
    // The pairs hold pointers, so the loop fills the two descriptors themselves and not copies of
    // them.
    for (auto [descriptor, name] : {std::pair{&slow, "Slow"}, std::pair{&loaded, "Loaded"}}) {
        descriptor->HostType = FourCC("odbc");
        descriptor->Name = name;
        descriptor->HostName = QString(name).toLower();
    }
    CActionItem* update = Add(3, "Update");
    CActionItem* insert = Add(2, "Insert");
    // Makes one choice for the given actions. With waits set its open stays pending until
    // FinishOpens; otherwise it ends before the call returns. The browser points to the choice, so
    // the descriptor must live until then.
    const auto choose = [&](const CDSPref& choice, bool waits, std::initializer_list<CActionItem*> items) {
        browser.choice = &choice;
        browser.opensWait = waits;
        Tree().clearSelection();
        for (CActionItem* item : items) item->GetTreeNode()->setSelected(true);
        // No callback is given: the outcome is read from the actions.
        Tree().SetDataSourceOnSelection({});
    };
    // Slow is pending for search and update when Loaded is chosen for update and opens at once.
    // Once Slow ends, it still goes to search but no longer to update.
    choose(slow, true, {search, update});
    choose(loaded, false, {update});
    EXPECT_EQ(update->GetDataSourceName(), "Loaded");
    browser.FinishOpens();
    EXPECT_EQ(search->GetDataSourceName(), "Slow");
    EXPECT_EQ(update->GetDataSourceName(), "Loaded");
    EXPECT_EQ(update->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn), "Loaded");

    // Slow is now the later choice for update, so it replaces Loaded, even though insert, chosen
    // together with it, is deleted before the open ends.
    choose(slow, true, {insert, update});
    // Insert is deleted, then freed as the next deletion empties the undo list.
    for (CActionItem* deleted : {insert, other}) {
        Tree().SelectOnly(deleted->GetTreeNode());
        Tree().DeleteWithoutQuestion();
    }
    browser.FinishOpens();
    EXPECT_EQ(update->GetDataSourceName(), "Slow");
}

// The tree's labels in pre-order, children indented by two blanks per level, the file's row left out.
QStringList Outline(QTreeWidgetItem* node, int depth = 0) {
    QStringList lines;
    for (int i = 0; i < node->childCount(); ++i) {
        lines << QString(depth * 2, ' ') + node->child(i)->text(0);
        // Appending a list adds its lines one by one, so the result stays flat. A node one level
        // below the first gets two blanks, its children four.
        lines << Outline(node->child(i), depth + 1);
    }
    return lines;
}

// Answers every question with the given button and counts the questions.
class Questions {
  public:
    // The responder keeps a pointer to this object, so the object must stay where it is for as
    // long as the responder is set.
    explicit Questions(int answer)
        : previous_(SetMessageBoxResponder([this, answer](const MessageBoxRequest&) {
              ++asked;
              return answer;
          })) {}
    // Puts back the responder found at construction. Nested objects must therefore end in reverse
    // order of their creation.
    ~Questions() { SetMessageBoxResponder(previous_); }
    int asked = 0;

  private:
    MessageBoxResponder previous_;
};

// A, G1 holding B and G2 (which holds E), D; everything expanded.
class GroupingTest : public ActionTreeCommandsTest {
  protected:
    void SetUp() override {
        ActionTreeCommandsTest::SetUp();
        // The two actions of the base fixture leave the tree, the list and the undo list. Tests on
        // this fixture use the actions made below and not search or other.
        Tree().DeleteItemNodes({search->GetTreeNode(), other->GetTreeNode()});
        window.GetActionItemList().clear();
        // Emptied so that the first Undo of a test takes back that test's own edit and not this
        // clean-up.
        Tree().EmptyUndoList();
        a = Add(8, "A");
        g1 = Add(14, "G1");
        b = Add(8, "B", g1->GetTreeNode());
        g2 = Add(14, "G2", g1->GetTreeNode());
        e = Add(8, "E", g2->GetTreeNode());
        d = Add(8, "D");
        Tree().ExpandSubtree(Tree().RootNode(), true);
    }
    void Select(std::initializer_list<CActionItem*> items) {
        // Clears first, so the selection is exactly the given actions.
        Tree().ClearSelection();
        for (CActionItem* item : items) item->GetTreeNode()->setSelected(true);
    }
    // The member hides the free function of the same name, so the call needs the leading colons.
    QStringList Outline() { return ::Outline(Tree().RootNode()); }

    CActionItem *a = nullptr, *g1 = nullptr, *b = nullptr, *g2 = nullptr, *e = nullptr, *d = nullptr;
};

TEST_F(GroupingTest, GroupGathersTheSelectionAtTheFirstPlaceAndNamesIt) {
    Select({b, e, d});
    Tree().Group();
    // B comes first in the tree, so the group takes its place inside G1, and E and D are brought
    // there from G2 and the root. G2 stays although it is empty now.
    EXPECT_EQ(Outline(), (QStringList{"A", "G1", "  Group", "    B", "    E", "    D", "  G2"}));
    QTreeWidgetItem* group = Tree().FindNodeByName("Group");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Tree().SelectedItemsInOrder(), QList<QTreeWidgetItem*>{group});
    EXPECT_TRUE(Tree().IsRenaming());
    EXPECT_EQ(Tree().EditedNode(), group);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(e->GetTreeNode()->parent(), group);  // the same items, still with their windows

    // Undo dissolves the group where it stands: E and D stay in G1 after B and do not return to G2
    // and the root.
    Tree().Undo();  // ungroups again
    EXPECT_EQ(Outline(), (QStringList{"A", "G1", "  B", "  E", "  D", "  G2"}));
}

TEST_F(GroupingTest, UngroupPutsTheChildrenInItsPlaceAndUndoBringsItBack) {
    Select({g1});
    EXPECT_TRUE(Tree().CanUngroup());
    Tree().Ungroup();
    // B and G2 move up to where G1 stood, between A and D, and E stays inside G2.
    EXPECT_EQ(Outline(), (QStringList{"A", "B", "G2", "  E", "D"}));
    EXPECT_EQ(Tree().FindNodeByName("G1"), nullptr);
    EXPECT_TRUE(document.IsModified());

    Tree().Undo();
    EXPECT_EQ(Outline(), (QStringList{"A", "G1", "  B", "  G2", "    E", "D"}));
}

TEST_F(GroupingTest, OnlyASingleContainerCanBeUngrouped) {
    Select({a});
    EXPECT_FALSE(Tree().CanUngroup());
    Select({g1, g2});
    EXPECT_FALSE(Tree().CanUngroup());
    Select({g2});
    // G2 alone could be ungrouped, and A and D could be grouped, so the unchanged outline is due
    // to the read-only document.
    document.editable = false;
    Tree().Ungroup();
    Select({a, d});
    Tree().Group();
    EXPECT_EQ(Outline(), (QStringList{"A", "G1", "  B", "  G2", "    E", "D"}));
}

TEST_F(GroupingTest, CtrlDeleteDeletesWithoutTheQuestion) {
    // A question would be answered with No, so A can go away just if none is asked.
    Questions questions(IDNO);
    Select({a});
    Key(&Tree(), Qt::Key_Delete);  // plain Delete is the window's command, which asks
    EXPECT_NE(Tree().FindNodeByName("A"), nullptr);
    Key(&Tree(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Tree().FindNodeByName("A"), nullptr);
    EXPECT_EQ(questions.asked, 0);
    EXPECT_TRUE(document.IsModified());
}

// Every edit keeps the names in step with the tree: each shown action is found by its exact name, in any
// case as taken, and nothing else is found; the file saved after the edit opens afresh as the same tree.
TEST_F(GroupingTest, EveryEditKeepsTheActionsFoundByName) {
    const auto expectFoundExactlyAsShown = [this](const char* edit) {
        QSet<QString> shown;
        // Starting at the root's first child leaves out the file's row; the iterator then runs on
        // through the rest of the tree.
        for (QTreeWidgetItemIterator it(Tree().RootNode()->child(0)); *it != nullptr; ++it) {
            const QString name = (*it)->text(0);
            shown << name;
            EXPECT_EQ(Tree().FindNodeByName(name), *it) << edit << " " << name.toStdString();
            EXPECT_TRUE(Tree().ItemExistsByName(name.toLower(), nullptr)) << edit;
            // The action itself is left out of the search, so a hit here would mean that a second
            // one holds the name.
            EXPECT_FALSE(Tree().ItemExistsByName(name, CActionTreeCtrl::ItemOf(*it))) << edit;
        }
        // Names from the fixture and from the edits: one that is not on show at this point must
        // not be found either, or an edit has left a stale entry.
        for (const char* name : {"A", "G1", "B", "G2", "E", "D", "Renamed", "Group", "G3"}) {
            if (!shown.contains(name)) {
                EXPECT_EQ(Tree().FindNodeByName(name), nullptr) << edit << " " << name;
            }
        }
        EXPECT_EQ(Tree().FindNodeByName("a"), nullptr) << edit;  // exact names only
    };
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath("saved.vaf"));
    const auto expectSameWhenReopened = [&](const char* edit) {
        // The tree goes into the query document first, since that is what gets saved. A failed
        // ASSERT leaves just this lambda, so the edits after it still run.
        ASSERT_TRUE(window.WriteTreeToDocument()) << edit;
        ASSERT_EQ(queryDocument.SaveApplicationFile(CText(path.constData()), false), 0) << edit;
        TQueryDocument saved;
        ASSERT_EQ(ReadDocument(saved, ReadFileBytes(path.toStdString())), 0) << edit;
        // A second document and window, so the outline compared below comes from the saved file
        // alone and not from the tree being edited.
        CommandsDocument owner;
        CActionsWindow reopened;
        owner.AddView(&reopened);
        reopened.SetQueryDocument(&saved);
        reopened.LoadTree("file.vaf");
        EXPECT_EQ(::Outline(reopened.Tree().RootNode()), Outline()) << edit;
        for (QTreeWidgetItemIterator it(reopened.Tree().RootNode()); *it != nullptr; ++it) {
            if (*it == reopened.Tree().RootNode()) continue;
            EXPECT_EQ(reopened.Tree().FindNodeByName((*it)->text(0)), *it) << edit;
        }
        // Detached while both still exist, because the window is destroyed before its document.
        owner.RemoveView(&reopened);
    };
    const auto dropCopyOfEOnD = [this] {
        CActionDragList payload;
        // A copy is dropped, so E itself stays in G2 and the tree has to give the newcomer a place
        // beside it.
        payload.Add(e->Clone());
        const QRect row = Tree().visualItemRect(d->GetTreeNode());
        // The drop takes a global point, here at half the height of D's row, while MoveDrop below
        // is given one in the tree's own coordinates.
        payload.dropPoint =
            Tree().viewport()->mapToGlobal(QPoint(row.left() + 8, row.top() + row.height() / 2));
        Tree().OnTreeDrop(&payload);
    };
    const auto moveBeforeA = [this] {
        QTreeWidgetItem* first = Tree().FindNodeByName("A");
        // A point 2 below the upper edge of A's row, which places the moved action before A.
        Tree().MoveDrop({Tree().CellRect(first).left() + 4, Tree().visualItemRect(first).top() + 2});
    };
    // The edits run in this order on one tree. The rename is kept, so B is called Renamed from
    // then on, and undoing the group leaves A and D side by side at its place. Undo has to bring
    // back the same items and not copies, because later rows select them through the fixture's
    // pointers.
    const struct {
        const char* edit;
        std::function<void()> run;
    } edits[] = {
        {"rename", [&] { Select({b}), Tree().RenameSelected("Renamed"); }},
        {"delete", [&] { Select({g2}), Tree().DeleteSelection(); }},
        {"undo delete", [&] { Tree().Undo(); }},
        {"cut", [&] { Select({g1}), Tree().Cut(); }},
        {"undo cut", [&] { Tree().Undo(); }},
        {"copy and paste", [&] { Select({g2}), Tree().Copy(), Select({d}), Tree().Paste(); }},
        {"undo paste", [&] { Tree().Undo(); }},
        {"move", [&] { Select({d}), moveBeforeA(); }},
        {"undo move", [&] { Tree().Undo(); }},
        {"drop", dropCopyOfEOnD},
        {"undo drop", [&] { Tree().Undo(); }},
        {"group",
         [&] {
             // Grouping opens the label editor on the new group, so it is ended here before the
             // names are checked.
             Select({a, d}), Tree().Group(), Tree().EndRename(1);
         }},
        {"undo group", [&] { Tree().Undo(); }},
        {"ungroup", [&] { Select({g1}), Tree().Ungroup(); }},
        {"undo ungroup", [&] { Tree().Undo(); }},
    };
    // Both checks follow each edit and each undo, so the first label reported names the step that
    // broke the names.
    for (const auto& each : edits) {
        each.run();
        expectFoundExactlyAsShown(each.edit);
        expectSameWhenReopened(each.edit);
    }
}

// A rename never outlives its action: deleting, cutting or moving ends a rename being typed and cancels
// one a slow second click started (its editor, left over a deleted node, took the next Enter to a freed
// node).
TEST_F(GroupingTest, DeletingCuttingOrMovingAnActionEndsItsRename) {
    Tree().SelectOnly(a->GetTreeNode());
    const QPoint label = Tree().LabelRect(a->GetTreeNode()).center();
    // A is already selected, so this click starts the rename timer.
    Mouse(QEvent::MouseButtonPress, label);
    Mouse(QEvent::MouseButtonRelease, label);
    ASSERT_NE(Tree().RenameTimer(), 0);
    // The slow click's time runs out while the question about deleting is open.
    const MessageBoxResponder previous = SetMessageBoxResponder([this](const MessageBoxRequest&) {
        // Fires the pending rename while its node is about to be deleted. Once the deletion is
        // done, neither an editor nor a timer may be left.
        Tree().OnTimer();
        return IDYES;
    });
    EXPECT_TRUE(Tree().ConfirmAndDelete());
    SetMessageBoxResponder(previous);
    EXPECT_EQ(Tree().FindNodeByName("A"), nullptr);
    EXPECT_FALSE(Tree().IsRenaming());
    EXPECT_EQ(Tree().RenameTimer(), 0);
    // No editor is open, so Enter must change nothing; the outline lacks A and is otherwise as
    // before.
    Key(&Tree().LabelEditor(), Qt::Key_Return);
    EXPECT_EQ(Outline(), (QStringList{"G1", "  B", "  G2", "    E", "D"}));

    // Cut while a new name is typed: the cut action leaves with the typed name, as Undo shows.
    Tree().SelectOnly(b->GetTreeNode());
    Key(&Tree(), Qt::Key_F2);
    ASSERT_TRUE(Tree().IsRenaming());
    Tree().LabelEditor().setText("Typed");
    EXPECT_TRUE(Tree().Cut());
    EXPECT_FALSE(Tree().IsRenaming());
    // Sent again after the cut, to show that the closed editor no longer acts on the node it stood
    // over.
    Key(&Tree().LabelEditor(), Qt::Key_Return);
    EXPECT_TRUE(Tree().Undo());
    EXPECT_EQ(Outline(), (QStringList{"G1", "  Typed", "  G2", "    E", "D"}));

    // Moved while a new name is typed: it arrives renamed, and no editor stays behind.
    Tree().SelectOnly(d->GetTreeNode());
    Key(&Tree(), Qt::Key_F2);
    ASSERT_TRUE(Tree().IsRenaming());
    Tree().LabelEditor().setText("Moved");
    QTreeWidgetItem* first = Tree().FindNodeByName("G1");
    // The point lies 2 below the upper edge of G1's row, so D lands before G1.
    Tree().MoveDrop({Tree().CellRect(first).left() + 4, Tree().visualItemRect(first).top() + 2});
    EXPECT_FALSE(Tree().IsRenaming());
    EXPECT_EQ(Tree().EditedNode(), nullptr);
    Key(&Tree().LabelEditor(), Qt::Key_Return);
    EXPECT_EQ(Outline(), (QStringList{"Moved", "G1", "  Typed", "  G2", "    E"}));
}

TEST_F(GroupingTest, ABuilderGroupIsReplacedSilentlyUnlessItsActionsWereEdited) {
    CActionItem* builder = Add(23, "Builder");
    QTreeWidgetItem* node = builder->GetTreeNode();
    Add(8, "Old", node);
    {
        Questions questions(IDNO);
        // A builder marked as changed leads to the question, and the answer No keeps the child.
        // With the mark cleared below, the group is emptied and the number of questions stays at
        // 1.
        builder->changed = 1;
        EXPECT_FALSE(Tree().ClearBuilderGroup(node));
        EXPECT_EQ(node->childCount(), 1);
        EXPECT_EQ(questions.asked, 1);
        builder->changed = 0;
        EXPECT_TRUE(Tree().ClearBuilderGroup(node));
        EXPECT_EQ(node->childCount(), 0);
        EXPECT_EQ(questions.asked, 1);
    }
    EXPECT_EQ(Tree().FindNodeByName("Old"), nullptr);

    ActionItemList built;
    // P names no parent, Q names P, and R names one that does not exist. P and R therefore go
    // straight under the builder, and Q under P.
    for (const auto& [name, parent] : {std::pair{"P", ""}, {"Q", "P"}, {"R", "Nowhere"}}) {
        auto* item = new CActionItem(8, name);
        item->SetParentName(parent);
        item->changed = 1;
        built.append(item);
    }
    builder->changed = 1;
    Tree().FillBuilderGroup(&built, node);
    EXPECT_EQ(::Outline(node), (QStringList{"P", "  Q", "R"}));
    // The parent name that led nowhere is replaced by that of the group R was put in.
    EXPECT_EQ(built[2]->GetParentName(), "Builder");
    // Filling clears the marks on the new actions and on the builder, so a group just built can be
    // replaced again without a question.
    for (CActionItem* item : built) EXPECT_EQ(item->changed, 0);
    EXPECT_EQ(builder->changed, 0);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_TRUE(builder->IsExpanded());
    EXPECT_TRUE(window.GetActionItemList().contains(built[1]));

    document.editable = false;
    // The builder is unmarked at this point, so no question is involved and the refusal comes from
    // the read-only document.
    EXPECT_FALSE(Tree().ClearBuilderGroup(node));
}

TEST_F(GroupingTest, InsertAtPointMakesTheCommandsFixedAction) {
    // The last command has no fixed action, so it must leave the list at its old size.
    const struct {
        uint32_t command;
        const char* name;
        int32_t type;
    } cases[] = {{32944, "Search", 1}, {32950, "Results", 8}, {32954, "Branch", 21}, {32951, nullptr, 0}};
    // On the file's row, so a new action goes last under the root. New rows appear below this one,
    // so the point stays good for all the inserts.
    const QPoint onRoot = Tree().LabelRect(Tree().RootNode()).center();
    for (const auto& c : cases) {
        const qsizetype before = window.GetActionItemList().size();
        Tree().InsertAtPoint(c.command, onRoot);
        if (c.name == nullptr) {
            EXPECT_EQ(window.GetActionItemList().size(), before);
            continue;
        }
        const CActionItem* inserted = window.GetActionItemList().back();
        EXPECT_EQ(inserted->GetName(), c.name);
        EXPECT_EQ(inserted->GetType(), c.type);
        EXPECT_EQ(Tree().RootNode()->child(Tree().RootNode()->childCount() - 1), inserted->GetTreeNode());
    }
    // The name Search is taken by the first insert, so the second gets a number. Search1 is free
    // because the fixture removed the action that had it.
    Tree().InsertAtPoint(32944, onRoot);
    EXPECT_EQ(window.GetActionItemList().back()->GetName(), "Search1");
}

}  // namespace
