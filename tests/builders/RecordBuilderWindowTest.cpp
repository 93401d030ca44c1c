// The New Record Builder in the running program: its window on a builder action of shop.vaf, its
// commands, and Build Actions filling the builder's group in the action tree.

#include "BuilderTestSupport.h"
#include "shell/HeldWrites.h"
#include "BuiltPageEngine.h"
#include "OpenQuestion.h"
#include "browser/BrowserTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "browser/DataSourceView.h"
#include "browser/common/DataSourceDragList.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/ListWizardDlg.h"
#include "builders/PageFormatDlg.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/resources/BuilderIds.h"
#include "controls/ButtonTitlesDlg.h"
#include "controls/DragProtocol.h"
#include "controls/resources/ControlIds.h"
#include "model/SearchEngine.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "platform/resources/FrameworkIds.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

// Runs the New Record Builder in the started program on a copy of shop.vaf. A test writes columns
// into a builder action's specification, opens its window, works the controls or sends commands,
// and then looks at the action tree, the document's form, the message boxes or the file's modified
// flag. Build Actions is checked through the outline of the actions it puts under the builder and
// through their specifications. A second fixture adds a data source pane over real SQLite catalogs
// for the tests of dropped columns. Pointers to the file, action and window are renewed after the
// file is reopened.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace BuilderIds;

// The new item leaves its smart pointer here and goes into both the file's action list and the
// tree, at the top level. Both are needed: Find walks the list, Outline walks the tree.
CActionItem* AddAction(CActionsWindow& window, int32_t type, const QString& name) {
    CActionItem* item = window.Tree().NewActionItem(type, name).release();
    window.GetActionItemList().append(item);
    window.Tree().InsertActionItem(item, window.Tree().RootNode());
    return item;
}

// Walks the children depth first and indents by two spaces a level. The node itself is left out,
// so a Form action inside IfForm under the builder appears as two spaces and Form.
QStringList Outline(QTreeWidgetItem* node, int depth = 0) {
    QStringList lines;
    for (int i = 0; i < node->childCount(); ++i) {
        lines << QString(depth * 2, ' ') + node->child(i)->text(0);
        lines << Outline(node->child(i), depth + 1);
    }
    return lines;
}

// A form column as the builder stores it.
struct Column {
    const char* name;
    // The defaults describe an optional field the visitor fills in, so a test names only what
    // differs. To make a column fixed, a 0 here must go with the kind and value below.
    int userEnters = 1;
    int required = 0;
    int16_t kind = kValueEntered;
    const char* value = "";
};

// The program with the New Record Builder registered, shop.vaf open, and a builder action in it whose
// window is open; the catalog of the builder's table is a test double.
class RecordBuilderAppTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // The factories are in place before the base SetUp starts the program. The file is opened
        // last, once the catalog knows the customers table and the copy of the file exists.
        SetApplicationFileViewFactory([] { return new CActionsWindow; });
        SetBuilderWindowFactories(
            AppIds::IDR_RECORD_BUILDER, [this] { return new CRecordBuilderDocument(&snippets_); },
            [] { return new CRecordChildWnd; }, [] { return new CRecordBuilderWindow; });
        StartedAppTest::SetUp();
        RegisterAppFileResources();
        RegisterActionResources();
        catalog_.AddTable("", "customers",
                          {{"customer_id", "long", 0, true}, {"name", "vcha", 60}, {"Addr", "vcha", 80}});
        path_ = Folder() + "/shop.vaf";
        ASSERT_TRUE(QFile::copy(QString(VESSA_FIXTURES_DIR) + "/actions/shop.vaf", path_));
        // QFile::copy carries the permissions over, so a copy of a read-only fixture would be
        // read-only too and the builder could not change it.
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        OpenOwner();
    }
    void TearDown() override {
        // The program ends before the factories are cleared. They have to go, because the document
        // factory holds a pointer to this test object, which does not outlive the test.
        StartedAppTest::TearDown();
        SetBuilderWindowFactories(AppIds::IDR_RECORD_BUILDER, {}, {}, {});
        SetApplicationFileViewFactory({});
    }
    // The file as it is on disk again, without the changes of the last case.
    void ReopenUnsaved() {
        // The order matters: closing the window stores its edits in the action, so the modified
        // flag is cleared only afterwards, and then the file closes as if unchanged. Deletions
        // that were put off are carried out before the next step.
        if (window_ != nullptr) window_->CloseFrame();
        FlushDeletes();
        owner_->SetModifiedFlag(false);
        owner_->OnCloseDocument();
        FlushDeletes();
        OpenOwner();
        boxes_.texts.clear();
        // The window went with the file. builder_ keeps its old value until OpenBuilder sets it,
        // so it must not be used in between.
        window_ = nullptr;
    }
    void OpenOwner() {
        owner_ = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path_));
        // A failed assertion here leaves only this function, so a caller would go on with whatever
        // the pointers then hold.
        ASSERT_NE(owner_, nullptr);
        actions_ = dynamic_cast<CActionsWindow*>(owner_->GetView());
        ASSERT_NE(actions_, nullptr);
    }
    // A builder action holding the columns (of customers), its window open.
    CRecordBuilderWindow* OpenBuilder(std::vector<Column> columns, const char* response = "Thanks") {
        builder_ = AddAction(*actions_, action_type::kNewRecordBuilder, "NewCustomer");
        builder_->SetSpecification(
            actions_->Tree().CreateSpecificationForType(action_type::kNewRecordBuilder));
        auto* specification = dynamic_cast<TInsertGroupSpecification*>(builder_->GetSpecification());
        EXPECT_NE(specification, nullptr);
        // A form used only to fill the specification. The window is opened after StoreToSpec and
        // so loads these columns the way it would load them from a saved action.
        CFormInfo form(&snippets_);
        for (const Column& each : columns) {
            auto column = std::make_unique<CNRFormColumnInfo>();
            column->SetColumnName(each.name);
            column->SetQualifiedName("customers");
            // The columns are typed as text here, customer_id too, whatever the catalog says about
            // them.
            column->SetTypeCode(static_cast<int32_t>(Code("vcha")));
            // Titles end in a colon, as in name:, which the tests of titles and of the
            // missing-fields message rely on.
            column->title = QString::fromUtf8(each.name) + ":";
            column->userEnters = each.userEnters;
            column->required = each.required;
            column->fixedValueKind = each.kind;
            column->fixedValue = each.value;
            form.columns.push_back(std::move(column));
        }
        form.responseHtml = response;
        form.StoreToSpec(*specification);
        actions_->OpenAction(builder_);
        window_ = dynamic_cast<CRecordBuilderWindow*>(builder_->GetEditorWindow());
        // An ASSERT cannot be used in a function that returns a value, so a failed check is
        // recorded and the null pointer is handed back.
        EXPECT_NE(window_, nullptr);
        return window_;
    }
    CRecordBuilderDocument* Document() const {
        return dynamic_cast<CRecordBuilderDocument*>(window_->GetDocument());
    }
    QStringList Group() const { return Outline(builder_->GetTreeNode()); }
    CActionItem* Find(const QString& name) const {
        for (CActionItem* item : actions_->GetActionItemList())
            if (item->GetName() == name) return item;
        return nullptr;
    }
    QString ConditionOf(const QString& name) const {
        CActionItem* item = Find(name);
        auto* condition = item ? dynamic_cast<TIfSpecification*>(item->GetSpecification()) : nullptr;
        // A missing action and one that is not an If give the same answer, so a comparison fails
        // with readable text instead of a crash.
        return condition ? TextToString(condition->ConditionText()) : QStringLiteral("(none)");
    }
    QStringList InsertValues(const QString& name = QStringLiteral("Insert")) const {
        CActionItem* item = Find(name);
        auto* insert = item ? dynamic_cast<TInsertSpecification*>(item->GetSpecification()) : nullptr;
        QStringList values;
        // An action that is missing or is not an Insert gives an empty list.
        if (insert == nullptr) return values;
        CValueArray records;
        insert->GetValues(records);
        for (uint32_t i = 0; i < records.GetCount(); ++i)
            values << QString::fromUtf8(records.ElementAt(i)->value);
        return values;
    }
    void SelectColumn(int row) {
        // Clearing first leaves exactly one row selected, which the window needs to have a current
        // column.
        window_->ColumnList()->clearSelection();
        window_->ColumnList()->item(row)->setSelected(true);
    }
    // A real drop of the customers table, at a point inside the window, delivered at once.
    static void DropCustomersOn(QWidget* window) {
        auto payload = std::make_unique<CDataSourceDragList>();
        payload->AddTable(FindCurrentTable("customers"));
        // The drop point is in screen coordinates, so the point in the widget is converted.
        payload->dropPoint = window->mapToGlobal(QPoint(5, 5));
        // The payload is handed over and the drop waits in the event queue; the next line delivers
        // it, so callers can check the result straight away.
        PostColumnsDrop(window, std::move(payload));
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
    }
    template <class Control>
    Control* ControlOf(int id) const {
        // Gives null if the control is of another class than the one asked for.
        return dynamic_cast<Control*>(FindControl(window_, id));
    }

    TestSnippets snippets_;
    TestCatalog catalog_;
    // Keeps the texts of the message boxes shown and gives the answer set by the test, so no box
    // waits for a user.
    MessageBoxRecorder boxes_;
    QString path_;
    CWinQueryDocument* owner_ = nullptr;
    CActionsWindow* actions_ = nullptr;
    CActionItem* builder_ = nullptr;
    CRecordBuilderWindow* window_ = nullptr;
};

TEST_F(RecordBuilderAppTest, BuildActionsMakesTheGroupOfTheForm) {
    // The form's columns decide the shape of the group. One field for the visitor brings IfForm
    // and its Form action; with none, the group starts at IfInsert. A required field puts the SQL
    // actions, Insert and response one level deeper, under ElseDoInsert, beside the branch for
    // missing fields.
    const struct {
        const char* label;
        std::vector<Column> columns;
        QStringList group;
    } cases[] = {
        {"required field and SQL column",
         {{"name", 1, 1}, {"Addr", 0, 0, kSqlStatement, "SELECT 'x'"}},
         {"IfForm", "  Form", "ElseIfInsert", "  IfMissingRequiredField", "    MissingFieldsMessage",
          "  ElseDoInsert", "    Addr_SQL", "    Insert", "    InsertResponse", "ElseError",
          "  InvalidFunction", "Return"}},
        {"no required field",
         {{"name"}, {"Addr", 0, 0, kSqlStatement, "SELECT 'x'"}},
         {"IfForm", "  Form", "ElseIfInsert", "  Addr_SQL", "  Insert", "  InsertResponse", "ElseError",
          "  InvalidFunction", "Return"}},
        {"no form field",
         {{"name", 0, 0, kValueEntered, "Smith"}},
         {"IfInsert", "  Insert", "  InsertResponse", "ElseError", "  InvalidFunction", "Return"}},
    };
    for (const auto& each : cases) {
        ReopenUnsaved();
        OpenBuilder(each.columns);
        window_->OnBuildActions();
        EXPECT_EQ(Group(), each.group) << each.label;
        EXPECT_TRUE(boxes_.texts.isEmpty()) << boxes_.texts.join('|').toStdString();
        // The status bar names the actions in tree order and without the indentation, so the
        // expected outline is trimmed before it is compared.
        QStringList built;
        for (const QString& line : each.group) built << line.trimmed();
        EXPECT_EQ(MainStatusText(), BuildOutcomeText(built));
        for (const QString& line : each.group) {
            CActionItem* item = Find(line.trimmed());
            ASSERT_NE(item, nullptr) << line.toStdString();
            // A specification made while building has to belong to the open file's document, like
            // those that were loaded with it.
            EXPECT_EQ(item->GetSpecification()->GetDocument(), owner_->GetQueryDocument())
                << line.toStdString();
        }
    }
    // The file of the last case is still open, so this is the group without form fields, which can
    // be asked only to insert.
    ExpectOnlyThePostRuns(dynamic_cast<TIfSpecification&>(*Find("IfInsert")->GetSpecification()),
                          {{"_function", "insert"}});

    ReopenUnsaved();
    // Without its hyphen na-me gives the field name name, which is taken, so its argument becomes
    // name_1. The condition, the message and the Insert below all have to use that numbered name.
    OpenBuilder({{"name", 1, 1}, {"na-me", 1, 1}, {"Addr", 0, 0, kSqlStatement, "SELECT 'x'"}});
    window_->OnBuildActions();
    EXPECT_EQ(ConditionOf("IfForm"), "('<@ARG _function>'='form') or (!LEN('<@ARG _function>'))");
    ExpectOnlyThePostRuns(dynamic_cast<TIfSpecification&>(*Find("ElseIfInsert")->GetSpecification()),
                          {{"_function", "insert"}, {"name", "Smith"}});
    EXPECT_EQ(ConditionOf("IfMissingRequiredField"), "(!LEN('<@ARG name>')) or (!LEN('<@ARG name_1>'))")
        << "the second column of a name is read by its numbered field";
    CText page;
    Find("MissingFieldsMessage")->GetSpecification()->GetResultsHtml(page);
    // The page holds carriage returns as line ends. The label is the column's title, while the
    // test inside the tag uses the field name.
    EXPECT_TRUE(TextToString(page).contains("<@IFEMPTY <@ARG name_1>>\r\t<LI>na-me:\r</@IF>\r</UL>"));
    EXPECT_EQ(InsertValues(), QStringList({"<@ARG name>", "<@ARG name_1>", "<@ACTIONRESULT Addr_SQL 1>"}));
    Find("InvalidFunction")->GetSpecification()->GetResultsHtml(page);
    EXPECT_EQ(TextToString(page), "<B>Error: Invalid function value specified in CGI call.</B>");
}

TEST_F(RecordBuilderAppTest, BuildActionsRefusesWithTheReason) {
    // The second case fails because the response asks for customer_id, which is not on the form: a
    // search for the new record would need the key, and the key is not known.
    const struct {
        std::vector<Column> columns;
        const char* response;
        bool readOnly;
        ResourceId message;
    } cases[] = {
        {{}, "Thanks", false, IDS_NO_COLUMN_TO_INSERT},
        {{{"name"}}, "<@COLUMN customer_id>", false, IDS_RESPONSE_KEYS_UNKNOWN},
        {{{"name"}}, "Thanks", true, IDS_BUILD_READ_ONLY},
    };
    for (const auto& each : cases) {
        ReopenUnsaved();
        if (each.readOnly) {
            // Both write flags are removed, since Qt keeps the owner's and the current user's
            // apart. ReopenUnsaved does not give them back, so the read-only case has to stay
            // last.
            QFile::setPermissions(
                path_, QFile::permissions(path_) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
            // The open document keeps a status it read earlier, so it is told to read the changed
            // permissions.
            ASSERT_TRUE(owner_->RememberFileStatus());
        }
        OpenBuilder(each.columns, each.response);
        window_->RefreshEditable(false);
        // Opening the builder may have shown boxes of its own; from here on only those of Build
        // Actions are counted.
        boxes_.texts.clear();
        // Puts an outcome in the pane beforehand, so that a refused build which left the pane
        // alone would be noticed.
        dynamic_cast<MdiFrameWindow*>(MainWindow())->SetPaneText(0, BuildOutcomeText({"Earlier"}));
        window_->OnBuildActions();
        EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(each.message)});
        EXPECT_EQ(builder_->GetTreeNode()->childCount(), 0);
        EXPECT_EQ(MainStatusText(), BuildOutcomeText({})) << "no earlier outcome left standing";
    }
}

TEST_F(RecordBuilderAppTest, ResponseIsResultsOrASearchByKey) {
    const struct {
        const char* response;
        int32_t type;
        const char* html;
    } cases[] = {
        {"Added <@COLUMN name>", action_type::kResults, "Added <@ARG name ENCODING=HTML>"},
        {"Added <@COLUMN Addr>", action_type::kSearch, "Added <@COLUMN Addr>"},
    };
    for (const auto& each : cases) {
        ReopenUnsaved();
        // The key is on the form as a visitor's field, so a search by key is possible. The name
        // value is in the request and gives plain results; Addr is not on this form and forces the
        // search.
        OpenBuilder({{"customer_id"}, {"name"}}, each.response);
        window_->OnBuildActions();
        CActionItem* response = Find("InsertResponse");
        ASSERT_NE(response, nullptr) << each.response;
        EXPECT_EQ(response->GetType(), each.type) << each.response;
        CText html;
        response->GetSpecification()->GetResultsHtml(html);
        EXPECT_EQ(TextToString(html), each.html);
    }
}

TEST_F(RecordBuilderAppTest, AChangedGroupIsReplacedOnlyWhenTheUserAgrees) {
    OpenBuilder({{"name"}});
    window_->OnBuildActions();
    // Kept to compare by address below: the same item means the group was not rebuilt.
    CActionItem* insert = Find("Insert");
    ASSERT_NE(insert, nullptr);
    // Marks the group as changed since it was built. The first build asked nothing; this flag
    // makes the next ones ask.
    builder_->changed = 1;
    boxes_.answer = IDNO;
    window_->OnBuildActions();
    EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(ActionIds::IDS_REPLACE_BUILDER_ACTIONS)});
    EXPECT_EQ(Find("Insert"), insert) << "the group was kept";
    boxes_.answer = IDYES;
    window_->OnBuildActions();
    // The list was not cleared, so it holds the question answered with No and the one answered
    // with Yes.
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_NE(Find("Insert"), nullptr);
    // The eight are IfForm, Form, ElseIfInsert, Insert, InsertResponse, ElseError, InvalidFunction
    // and Return. More would mean the old group was still there beside the new one.
    EXPECT_EQ(Group().size(), 8);
    EXPECT_EQ(builder_->changed, 0);
}

TEST_F(RecordBuilderAppTest, NamesTakenInTheFileAreAvoidedAndReadBack) {
    // These three take names the build would use. Both x y and x-y reduce to xy_SQL, which is now
    // taken, so they become xy_SQL1 and xy_SQL2; Insert and ElseError get a 1.
    for (const char* name : {"Insert", "xy_SQL", "ElseError"})
        AddAction(*actions_, action_type::kResults, name);
    OpenBuilder(
        {{"name"}, {"x y", 0, 0, kSqlStatement, "SELECT 1"}, {"x-y", 0, 0, kSqlStatement, "SELECT 2"}});
    window_->OnBuildActions();
    EXPECT_EQ(Group(), QStringList({"IfForm", "  Form", "ElseIfInsert", "  xy_SQL1", "  xy_SQL2", "  Insert1",
                                    "  InsertResponse", "ElseError1", "  InvalidFunction", "Return"}));
    // The values must carry the names the SQL actions ended up with. With the names first planned,
    // the Insert would read the result of the unrelated xy_SQL.
    EXPECT_EQ(InsertValues("Insert1"),
              QStringList({"<@ARG name>", "<@ACTIONRESULT xy_SQL1 1>", "<@ACTIONRESULT xy_SQL2 1>"}));
    CText sql;
    // Shows that the second name belongs to the second column and its own statement, so the two
    // have not changed places.
    dynamic_cast<TCustomSpecification*>(Find("xy_SQL2")->GetSpecification())->GetSql(sql);
    EXPECT_EQ(TextToString(sql), "SELECT 2");
}

TEST_F(RecordBuilderAppTest, TheToolbarRunsBuildActionsThroughTheCommandChain) {
    OpenBuilder({{"name"}});
    auto* frame = dynamic_cast<CRecordChildWnd*>(window_->ParentFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->ToolBar()->BuildActionsButton(), nullptr);
    // The toolbar's command goes to the active window, so the builder's frame is made active first
    // and the test waits until it is.
    frame_->MDIActivate(frame);
    ASSERT_TRUE(WaitFor([&] { return frame_->ActiveChild() == frame; }));
    frame->ToolBar()->BuildActionsButton()->click();
    EXPECT_EQ(Group().size(), 8);

    // The Attributes commands are the document's; Field Properties only for a form field.
    const auto enabled = [&](ResourceId command) {
        frame_->Commands().UpdateAll();
        return frame_->Commands().Action(command)->isEnabled();
    };
    for (ResourceId command :
         {ID_HEADER_HTML, ID_FOOTER_HTML, ID_RESPONSE_HTML, ID_PAGE_FORMAT, ID_BUTTON_TITLES})
        EXPECT_TRUE(enabled(command)) << command;
    // No row is selected yet, so there is no field whose properties could be shown.
    EXPECT_FALSE(enabled(ID_FIELD_PROPERTIES));
    SelectColumn(0);
    EXPECT_TRUE(enabled(ID_FIELD_PROPERTIES));

    // Focus given to the window goes to its list, so a command for the focused control ends there.
    frame_->activateWindow();
    window_->setFocus();
    // Focus arrives by an event, so it is waited for before it is compared.
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != nullptr; }));
    EXPECT_NE(QApplication::focusWidget(), window_);
    RunCommand(window_, AppIds::ID_EDIT_INSERT);
}

// ---- the window ----

TEST_F(RecordBuilderAppTest, TheFieldTypeOpensItsDialogAndCancelStillCountsAsAChange) {
    const struct {
        int16_t type;
        const char* dialog;
    } cases[] = {{kTextField, "edit"},
                 {kDropDownList, "list"},
                 {kListBox, "list"},
                 {kCheckBox, "check box"},
                 {kRadioButtons, "list"}};
    OpenBuilder({{"name"}});
    SelectColumn(0);
    for (const auto& each : cases) {
        // Cleared in each round, so that the flag tells about this type alone and not about the
        // one before.
        owner_->SetModifiedFlag(false);
        QString shown;
        // The dialog is refused, yet the new field type stays with the column and the file counts
        // as modified: the choice in the list was already made before the dialog opened.
        ModalAnswer<CValWizardDlg> cancel([&](CValWizardDlg& dialog) {
            shown = dynamic_cast<CListWizardDlg*>(&dialog)       ? "list"
                    : dynamic_cast<CCheckboxWizardDlg*>(&dialog) ? "check box"
                    : dynamic_cast<CEditWizardDlg*>(&dialog)     ? "edit"
                                                                 : "other";
            dialog.reject();
        });
        // The type's value serves as the row in the list, so the order of the list has to match
        // these values. Setting the row from code does not stand for a user's choice, so the
        // handler is called as well.
        ControlOf<QComboBox>(CRecordBuilderWindow::kTypeCombo)->setCurrentIndex(each.type);
        window_->OnTypeAccepted(each.type);
        EXPECT_EQ(shown, each.dialog) << each.type;
        EXPECT_EQ(window_->CurrentColumn()->fieldType, each.type);
        EXPECT_TRUE(owner_->IsModified()) << each.type;
    }
}

TEST_F(RecordBuilderAppTest, AFixedValueSwitchesTheControls) {
    OpenBuilder({{"name", 1, 1}, {"Addr"}});
    auto* type = ControlOf<QComboBox>(CRecordBuilderWindow::kTypeCombo);
    auto* value = ControlOf<QLineEdit>(CRecordBuilderWindow::kValueEdit);
    auto* required = ControlOf<QCheckBox>(CRecordBuilderWindow::kRequired);
    auto* title = ControlOf<QLineEdit>(CRecordBuilderWindow::kTitleEdit);
    EXPECT_FALSE(title->isEnabled()) << "no current column";
    SelectColumn(0);
    EXPECT_EQ(title->text(), "name:");
    // The same list serves two purposes: five field types for a visitor's field, and fourteen
    // kinds of value once the column is fixed.
    EXPECT_EQ(type->count(), 5);
    EXPECT_FALSE(value->isEnabled());
    EXPECT_TRUE(required->isEnabled() && required->isChecked());
    EXPECT_EQ(Document()->fieldPropertiesEnabled, 1);

    ControlOf<QRadioButton>(CRecordBuilderWindow::kFixedValue)->click();
    EXPECT_EQ(window_->CurrentColumn()->userEnters, 0);
    EXPECT_EQ(window_->CurrentColumn()->fixedValueKind, kValueEntered);
    EXPECT_EQ(type->count(), 14);
    EXPECT_EQ(ControlOf<QLabel>(CRecordBuilderWindow::kTypeLabel)->text(), "Va&lue:");
    EXPECT_TRUE(value->isEnabled());
    // A visitor cannot leave out a value he is not asked for, so switching to a fixed value also
    // takes the required mark away.
    EXPECT_FALSE(required->isEnabled() || required->isChecked());
    EXPECT_EQ(Document()->fieldPropertiesEnabled, 0);
    value->setText("Smith");
    // QLineEdit sends textEdited only for typing, not for setText, so the signal is sent by hand.
    emit value->textEdited("Smith");
    EXPECT_EQ(window_->CurrentColumn()->fixedValue, "Smith");

    // The date and the method supply their own value, so the edit is off and blank. Smith comes
    // back when a kind that takes a value follows, which shows that the text was only hidden and
    // not lost.
    const struct {
        int16_t kind;
        bool valueShown;
    } kinds[] = {{kCurrentDate, false}, {kSqlStatement, true}, {kMethod, false}, {kSqlExpression, true}};
    for (const auto& each : kinds) {
        type->setCurrentIndex(each.kind);
        window_->OnTypeAccepted(each.kind);
        EXPECT_EQ(window_->CurrentColumn()->fixedValueKind, each.kind);
        EXPECT_EQ(value->isEnabled(), each.valueShown) << each.kind;
        EXPECT_EQ(value->text(), each.valueShown ? "Smith" : "") << each.kind;
    }
    ControlOf<QRadioButton>(CRecordBuilderWindow::kUserEnters)->click();
    EXPECT_EQ(window_->CurrentColumn()->userEnters, 1);
    EXPECT_EQ(window_->CurrentColumn()->fieldType, kTextField);
    EXPECT_EQ(type->count(), 5);

    // Two selected form fields are made required at once.
    window_->ColumnList()->item(0)->setSelected(true);
    window_->ColumnList()->item(1)->setSelected(true);
    // A title belongs to one column, so with two selected it is off, while the required box still
    // applies to both.
    EXPECT_FALSE(title->isEnabled());
    ASSERT_TRUE(required->isEnabled());
    required->click();
    EXPECT_EQ(Document()->form.columns.size(), 2u);
    // Addr was optional and name lost its mark when it became fixed, so one click changed both
    // columns.
    for (const auto& column : Document()->form.columns) EXPECT_EQ(column->required, 1);
}

TEST_F(RecordBuilderAppTest, AReadOnlyFileDisablesTheControls) {
    // The permissions are taken away before the builder is opened, and the document reads them
    // again before the window works out what may be edited.
    QFile::setPermissions(path_,
                          QFile::permissions(path_) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
    ASSERT_TRUE(owner_->RememberFileStatus());
    OpenBuilder({{"name"}});
    window_->RefreshEditable(false);
    // A selected row would normally turn the title and the other controls on, so this shows that
    // the read-only state wins.
    SelectColumn(0);
    for (int id : {CRecordBuilderWindow::kColumnList, CRecordBuilderWindow::kTitleEdit,
                   CRecordBuilderWindow::kUserEnters, CRecordBuilderWindow::kFixedValue,
                   CRecordBuilderWindow::kTypeCombo, CRecordBuilderWindow::kValueEdit,
                   CRecordBuilderWindow::kRequired})
        EXPECT_FALSE(FindControl(window_, id)->isEnabled()) << id;
}

TEST_F(RecordBuilderAppTest, AReadOnlyBuilderRefusesADrop) {
    QFile::setPermissions(path_,
                          QFile::permissions(path_) & ~QFileDevice::WriteOwner & ~QFileDevice::WriteUser);
    ASSERT_TRUE(owner_->RememberFileStatus());
    OpenBuilder({{"name"}});
    window_->RefreshEditable(false);
    CDataSourceDragList payload;
    CDSPref source;
    source.HostType = FourCC("odbc");
    // A source of another name, so that its adoption by the document would show in the check
    // below.
    source.Name = source.HostName = "Elsewhere";
    payload.SetDataSource(&source);
    payload.AddTable(FindCurrentTable("customers"));
    payload.dropPoint = window_->ColumnList()->viewport()->mapToGlobal(QPoint(5, 5));
    // Sent and handled at once, so the payload can live on the stack. The message goes straight to
    // the list, past anything that might hold back a drop before it.
    SendWindowMessage(window_->ColumnList(), WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(&payload));
    EXPECT_EQ(window_->ColumnList()->count(), 1);
    EXPECT_EQ(Document()->dataSource.Name, "") << "no data source adopted";
    EXPECT_FALSE(owner_->IsModified());
}

// Columns dropped beside the list, on another control of the window, travel up to the window and change
// nothing there: only the list takes columns.
TEST_F(RecordBuilderAppTest, ColumnsDroppedBesideTheListChangeNothing) {
    OpenBuilder({{"name"}});
    // Setting up the action may have marked the file, so the flag is cleared just before the drop.
    owner_->SetModifiedFlag(false);
    // The target is the title's edit field, a child of the window outside the list.
    DropCustomersOn(FindControl(window_, CRecordBuilderWindow::kTitleEdit));
    EXPECT_EQ(window_->ColumnList()->count(), 1);
    EXPECT_FALSE(owner_->IsModified());
}

// A drop that repeats a column asks about it after adding the others; a window closed while that question
// is open ends the drop there.
TEST_F(RecordBuilderAppTest, AWindowClosedWhileADropAsksEndsTheDrop) {
    // With name already listed, a drop of the whole customers table adds customer_id and Addr and
    // asks about name.
    OpenBuilder({{"name"}});
    owner_->SetModifiedFlag(false);
    QStringList asked;
    const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest& request) {
        asked << request.text;
        // The window closes while the drop is still running further up the call stack. The events
        // run next, so that its deletion can happen before the answer returns; code after the
        // question must not use the window or the list.
        window_->CloseFrame();
        RunEventsWhileAsking();
        return IDOK;
    });
    DropCustomersOn(window_->ColumnList());
    // The responder refers to local variables of this test, so the earlier one is put back before
    // they go.
    SetMessageBoxResponder(previous);
    window_ = nullptr;
    // One question only: the drop did not go on to ask again after the window had gone.
    EXPECT_EQ(asked, QStringList{LoadResourceString(ControlIds::IDS_VALUE_COLUMNS_UNIQUE)});
    EXPECT_EQ(builder_->GetEditorWindow(), nullptr);
    EXPECT_TRUE(owner_->IsModified()) << "the columns added before the question are the action's";
}

TEST_F(RecordBuilderAppTest, StoreAndReloadKeepColumnsValuesAndPageFormat) {
    OpenBuilder({{"name"}, {"Addr"}, {"customer_id"}});
    SelectColumn(0);
    auto* title = ControlOf<QLineEdit>(CRecordBuilderWindow::kTitleEdit);
    title->setText("Full name");
    emit title->textEdited("Full name");
    // Set on the column itself, without the field dialog; this test is about storing and reading
    // back, not about the controls.
    window_->CurrentColumn()->fieldType = kRadioButtons;
    window_->CurrentColumn()->values = {CFieldValue("Mr", "m", 1), CFieldValue("Ms", "s")};
    SelectColumn(1);
    ControlOf<QRadioButton>(CRecordBuilderWindow::kFixedValue)->click();
    auto* value = ControlOf<QLineEdit>(CRecordBuilderWindow::kValueEdit);
    value->setText("Main Street");
    emit value->textEdited("Main Street");
    ModalAnswer<CPageFormatDlg> format([](CPageFormatDlg& dialog) {
        // The text picked in the first list comes back as the border and that in the second as the
        // cell padding, checked after the file is read again.
        for (auto [id, text] : {std::pair{1591, "2"}, {1595, "4"}}) {
            auto* list = dynamic_cast<QComboBox*>(FindControl(&dialog, id));
            list->setCurrentIndex(list->findText(text));
        }
        dialog.accept();
    });
    // Earlier edits have marked the file, so the flag is cleared to show that the page format
    // alone marks it.
    owner_->SetModifiedFlag(false);
    EXPECT_TRUE(RunCommand(window_, ID_PAGE_FORMAT));
    EXPECT_EQ(format.shown, 1);
    EXPECT_TRUE(owner_->IsModified());
    ModalAnswer<CButtonTitlesDlg> titles([](CButtonTitlesDlg& dialog) {
        dialog.findChildren<QLineEdit*>().front()->setText("Add");
        dialog.accept();
    });
    EXPECT_TRUE(RunCommand(window_, ID_BUTTON_TITLES));
    EXPECT_EQ(titles.shown, 1);
    EXPECT_TRUE(RunCommand(window_, FrameworkIds::ID_FILE_SAVE));
    // The file is written apart from the command, so the writes must have ended before the flag is
    // read and the file reopened.
    EXPECT_TRUE(AllWritesEnded());
    EXPECT_FALSE(owner_->IsModified());

    // Window and document are both closed, so that what follows can only come from the saved file.
    window_->CloseFrame();
    FlushDeletes();
    owner_->OnCloseDocument();
    FlushDeletes();
    OpenOwner();
    // The old item belonged to the closed document; the new one is looked up by its name in the
    // reopened file.
    builder_ = nullptr;
    for (CActionItem* item : actions_->GetActionItemList())
        if (item->GetName() == "NewCustomer") builder_ = item;
    ASSERT_NE(builder_, nullptr);
    actions_->OpenAction(builder_);
    window_ = dynamic_cast<CRecordBuilderWindow*>(builder_->GetEditorWindow());
    ASSERT_NE(window_, nullptr);
    const CFormInfo& form = Document()->form;
    ASSERT_EQ(form.columns.size(), 3u);
    EXPECT_EQ(form.columns[0]->title, "Full name");
    EXPECT_EQ(form.columns[0]->fieldType, kRadioButtons);
    ASSERT_EQ(form.columns[0]->values.size(), 2);
    EXPECT_EQ(form.columns[0]->values[0].label, "Mr");
    EXPECT_EQ(form.columns[0]->values[0].selected, 1);
    EXPECT_EQ(form.columns[0]->values[1].value, "s");
    EXPECT_EQ(form.columns[1]->userEnters, 0);
    EXPECT_EQ(form.columns[1]->fixedValue, "Main Street");
    // This column was not touched after OpenBuilder, so it keeps the title made there.
    EXPECT_EQ(form.columns[2]->title, "customer_id:");
    EXPECT_EQ(form.pageFormat.border, "2");
    EXPECT_EQ(form.pageFormat.cellPadding, "4");
    EXPECT_EQ(form.buttonTitles.submitTitle, "Add");
    EXPECT_EQ(window_->ColumnList()->count(), 3);
    EXPECT_EQ(window_->ColumnList()->item(1)->text(), "customers.Addr");
    // Takes the response HTML, which OpenBuilder set to Thanks and no step of this test has
    // edited.
    CText header;
    dynamic_cast<TInsertGroupSpecification*>(builder_->GetSpecification())->GetResponseHtml(header);
    EXPECT_EQ(TextToString(header), "Thanks") << "the HTML pages stay as the specification holds them";
}

TEST_F(RecordBuilderAppTest, ClosingTheWindowStoresItsEdits) {
    OpenBuilder({{"name"}});
    SelectColumn(0);
    auto* title = ControlOf<QLineEdit>(CRecordBuilderWindow::kTitleEdit);
    title->setText("Customer");
    emit title->textEdited("Customer");
    // Nothing is saved here: closing the window alone has to move the typed title into the
    // action's specification.
    window_->CloseFrame();
    FlushDeletes();
    TInsertColumnInfoArray columns;
    dynamic_cast<TInsertGroupSpecification*>(builder_->GetSpecification())->GetColumns(columns);
    ASSERT_EQ(columns.GetCount(), 1u);
    EXPECT_STREQ(columns.ElementAt(0)->label, "Customer");
}

TEST_F(RecordBuilderAppTest, FindWalksTheColumnTitles) {
    OpenBuilder({{"name"}, {"Addr"}, {"customer_id"}});
    CActionMatch match;
    // With true the search begins at the first title. Rows count from 1, while the form's columns
    // count from 0, so row 3 below is columns[2].
    ASSERT_TRUE(window_->GetFindContext(match, true));
    EXPECT_EQ(match.GetPropertyId(), insert_group_property::kColumnLabel);
    EXPECT_EQ(match.GetRow(), 1);

    match.SetProperty(insert_group_property::kColumnLabel, 3);
    // Position 3 and length 2 skip cus and cover to. Showing the match selects the column, and
    // with it the title, before the text is marked.
    match.SetMatch(3, 2);  // "tomer_id:" of "customer_id:"
    window_->ShowFoundText(match);
    EXPECT_EQ(window_->CurrentColumn(), Document()->form.columns[2].get());
    auto* title = ControlOf<QLineEdit>(CRecordBuilderWindow::kTitleEdit);
    EXPECT_EQ(title->selectedText(), "to");
    ASSERT_TRUE(window_->GetFindContext(match, false));
    EXPECT_EQ(match.GetRow(), 3);
    EXPECT_EQ(match.GetPosition(), 3);

    // Only the two matched characters are exchanged, which gives cusTOmer_id: with the rest of the
    // title unchanged.
    window_->ReplaceFoundText(match, QString(), "TO");
    EXPECT_EQ(window_->CurrentColumn()->title, "cusTOmer_id:");
    // Row 1 is name:, but the window shows the third column, so the replacement must be ignored.
    match.SetProperty(insert_group_property::kColumnLabel, 1);
    window_->ReplaceFoundText(match, QString(), "xx");
    EXPECT_EQ(Document()->form.columns[0]->title, "name:") << "not the entry shown";

    // A title takes no more than its record field keeps.
    title->insert(QString(100, QLatin1Char('x')));
    // The title has 12 characters, and 100 more make 112, which still fits. Another 20 would make
    // 132, so five are cut to stay at 127.
    EXPECT_EQ(title->text().size(), 112);
    title->insert(QString(20, QLatin1Char('x')));
    EXPECT_EQ(title->text().size(), 127) << "cut to what the record keeps";
}

// Drops from the Data Sources pane over a real SQLite catalog, and a second one as another data source.
class RecordBuilderDropTest : public RecordBuilderAppTest {
  protected:
    void SetUp() override {
        OdbcDriversFolder();
        RecordBuilderAppTest::SetUp();
        sqlite_ = std::make_unique<SqliteCatalog>(Folder());
        sqlite_->Run("CREATE TABLE customers (id INTEGER, name VARCHAR(40), city VARCHAR(30))");
        sqlite_->Run("CREATE TABLE orders (number INTEGER)");
        ASSERT_TRUE(QDir(Folder()).mkdir("other"));
        // A folder of its own gives the second catalog a separate data source, which the test of
        // mixed sources needs.
        other_ = std::make_unique<SqliteCatalog>(Folder() + "/other");
        other_->Run("CREATE TABLE suppliers (id INTEGER)");
        pane_ = std::make_unique<CDataSourceView>();
        SetDataSourceBrowser(pane_.get());
    }
    void TearDown() override {
        // The program ends first, as its windows may still use the pane. The pane is then
        // withdrawn before it is destroyed, and the catalogs behind it go last.
        RecordBuilderAppTest::TearDown();
        SetDataSourceBrowser(nullptr);
        pane_.reset();
        other_.reset();
        sqlite_.reset();
    }
    // Selects the columns of the table in the pane and drops them on the list at the row (at the end for
    // -1).
    void Drop(const SqliteCatalog& catalog, const QString& table, const QStringList& columns, int row = -1) {
        // If the pane already has a record for this source, a copy of that is opened in place of
        // the plain descriptor, so a second drop goes on with the source the pane knows.
        CDSPref descriptor = catalog.Descriptor();
        for (const auto& record : pane_->Records())
            if (record->Name == catalog.dsn) descriptor = CDSPref().Assign(*record);
        ASSERT_TRUE(OpenAndWait(*pane_, descriptor));
        QTreeWidgetItem* source = nullptr;
        QTreeWidgetItem* folder = pane_->Folder(FourCC("odbc"));
        for (int i = 0; i < folder->childCount(); ++i)
            if (pane_->RecordOf(folder->child(i))->Name == catalog.dsn) source = folder->child(i);
        ASSERT_NE(source, nullptr);
        // The source and then the table are opened before their children are looked up by label.
        source->setExpanded(true);
        QTreeWidgetItem* tableItem = Child(source, table);
        ASSERT_NE(tableItem, nullptr);
        tableItem->setExpanded(true);
        // Otherwise the columns chosen for an earlier drop would be carried along with this one.
        pane_->clearSelection();
        // Child gives null for a label it does not find, and the result is used unchecked, so the
        // names must exist in the table.
        for (const QString& column : columns) Child(tableItem, column)->setSelected(true);
        CNewRecordColsListBox* list = window_->ColumnList();
        // Two pixels above the lower edge is below the last row as long as the list is short,
        // which makes it a drop at the end. Otherwise the middle of the given row is used.
        const QPoint point = row < 0 ? QPoint(5, list->viewport()->height() - 2)
                                     : list->visualItemRect(list->item(row)).center();
        std::unique_ptr<CDataSourceDragList> payload =
            pane_->BuildDragPayload(list->viewport()->mapToGlobal(point));
        ASSERT_NE(payload, nullptr);
        // The message is handled before this returns, and the payload still belongs to this
        // function, which frees it at its end.
        SendWindowMessage(list, WM_COLUMNS_DROP, 0, reinterpret_cast<LPARAM>(payload.get()));
        // Delivers what the drop left in the event queue, so that callers see the finished state.
        QCoreApplication::sendPostedEvents(nullptr, 0);
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& label) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == label) return parent->child(i);
        return nullptr;
    }
    QStringList Listed() const {
        QStringList texts;
        for (int i = 0; i < window_->ColumnList()->count(); ++i)
            texts << window_->ColumnList()->item(i)->text();
        return texts;
    }

    std::unique_ptr<SqliteCatalog> sqlite_;
    std::unique_ptr<SqliteCatalog> other_;
    std::unique_ptr<CDataSourceView> pane_;
};

TEST_F(RecordBuilderDropTest, DroppedColumnsLandAtThePointerAndTheFirstGivesTheDataSource) {
    OpenBuilder({});
    owner_->SetModifiedFlag(false);
    Drop(*sqlite_, "customers", {"city", "name"});
    // The test names city first, but the table was created with name before city, and that order
    // counts.
    EXPECT_EQ(Listed(), QStringList({"customers.name", "customers.city"})) << "in table order";
    EXPECT_EQ(Document()->dataSource.Name, sqlite_->dsn);
    // The source is taken over by the builder's action as well as by the document.
    EXPECT_EQ(builder_->GetDataSourceName(), sqlite_->dsn);
    EXPECT_TRUE(owner_->IsModified());
    ASSERT_NE(window_->CurrentColumn(), nullptr);
    EXPECT_EQ(window_->CurrentColumn()->GetColumnName(), "name");
    EXPECT_EQ(ControlOf<QLineEdit>(CRecordBuilderWindow::kTitleEdit)->text(),
              window_->CurrentColumn()->title);

    // Dropped on the first row, the column goes in before it and becomes the current one.
    Drop(*sqlite_, "customers", {"id"}, 0);
    EXPECT_EQ(Listed(), QStringList({"customers.id", "customers.name", "customers.city"}));
    EXPECT_EQ(window_->CurrentColumn()->GetColumnName(), "id");
    EXPECT_TRUE(boxes_.texts.isEmpty());

    // One case for each rule of the list: a second table, a column already listed, and another
    // data source. The list holds the three customers columns throughout.
    const struct {
        const SqliteCatalog* catalog;
        const char* table;
        const char* column;
        ResourceId message;
    } refused[] = {{sqlite_.get(), "orders", "number", ControlIds::IDS_ONE_TABLE_ONLY},
                   {sqlite_.get(), "customers", "name", ControlIds::IDS_VALUE_COLUMNS_UNIQUE},
                   {other_.get(), "suppliers", "id", ControlIds::IDS_DIFFERENT_DATA_SOURCES}};
    for (const auto& each : refused) {
        boxes_.texts.clear();
        Drop(*each.catalog, each.table, {each.column});
        ASSERT_EQ(boxes_.texts.size(), 1) << each.table;
        // Only the first 20 characters are compared, so the rest of the message may differ from
        // the resource text.
        EXPECT_TRUE(boxes_.texts[0].startsWith(LoadResourceString(each.message).left(20))) << each.table;
        EXPECT_EQ(Listed().size(), 3) << each.table;
    }
    EXPECT_EQ(Document()->form.columns.size(), 3u);

    // Emptied, the list forgets the data source; the next drop gives it again.
    window_->ColumnList()->selectAll();
    // Focus is real only while the program's window is active, which it becomes by a queued event.
    frame_->activateWindow();
    window_->ColumnList()->setFocus();
    // Deleting the rows asks first, and the answer has to be set before that.
    boxes_.answer = IDYES;
    ASSERT_TRUE(WaitFor([&] { return window_->ColumnList()->hasFocus(); }));
    // Called only once the list has the focus, which the line above waits for.
    window_->ColumnList()->DeleteSelection(0);
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(Document()->form.columns.empty());
    EXPECT_TRUE(Document()->dataSource.IsUnset());
    // The same column of the other source was refused above. It is accepted now because the empty
    // list no longer ties the document to the first source.
    Drop(*other_, "suppliers", {"id"});
    EXPECT_EQ(Listed(), QStringList{"suppliers.id"});
    EXPECT_EQ(Document()->dataSource.Name, other_->dsn);
}

// The builder's window closes while one of its dialogs is open: the dialog goes with it, once, and nothing
// of the closed window is touched, also when the dialog would have been answered OK.
TEST_F(RecordBuilderAppTest, AWindowClosedWhileItsDialogIsOpenTakesTheDialogAlong) {
    const struct {
        const char* dialog;
        // The handlers are called directly on the document, without the command chain, so the one
        // call covers the dialog from opening to closing.
        void (CRecordBuilderDocument::*open)();
    } dialogs[] = {
        {"Page Format", &CRecordBuilderDocument::OnPageFormat},
        {"Button Titles", &CRecordBuilderDocument::OnButtonTitles},
        {"Field Properties", &CRecordBuilderDocument::OnFieldProperties},
    };
    for (const auto& row : dialogs) {
        SCOPED_TRACE(row.dialog);
        OpenBuilder({{"name"}});
        // Field Properties needs a current column; the other two dialogs work without it.
        SelectColumn(0);
        // A QPointer turns null when the window is deleted, so it can be asked about a window that
        // may be gone.
        const QPointer<CRecordBuilderWindow> window(window_);
        // Set up before the dialog opens, since the call below does not return until the dialog
        // has ended.
        CloseWhileModal([window] { window->CloseFrame(); });
        (Document()->*row.open)();
        FlushDeletes();
        EXPECT_TRUE(window.isNull());
        // The window is already gone. Left set, the pointer would make ReopenUnsaved close it a
        // second time.
        window_ = nullptr;
        ReopenUnsaved();
    }
}

}  // namespace
