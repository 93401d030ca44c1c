// The New Record Builder in the running program: its window on a builder action of shop.vaf, its
// commands, and Build Actions filling the builder's group in the action tree.

#include "BuilderTestSupport.h"
#include "browser/BrowserTestSupport.h"
#include "shell/AppTestSupport.h"

#include "actions/ActionItem.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionsWindow.h"
#include "actions/resources/ActionIds.h"
#include "builders/ListWizardDlg.h"
#include "builders/RecordBuilderChildWnd.h"
#include "builders/RecordBuilderDocument.h"
#include "builders/RecordBuilderWindow.h"
#include "builders/resources/BuilderIds.h"
#include "controls/ButtonTitlesDlg.h"
#include "model/specs/DeleteInsertUpdateSpecifications.h"
#include "model/specs/DirectDbmsSpecification.h"
#include "model/specs/IfSpecification.h"
#include "model/specs/NewRecordBuilderSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/DocTemplates.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppFileIds.h"
#include "shell/resources/AppIds.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace BuilderIds;

CActionItem* AddAction(CActionsWindow& window, int32_t type, const QString& name) {
    CActionItem* item = window.Tree().NewActionItem(type, name).release();
    window.GetActionItemList().append(item);
    window.Tree().InsertActionItem(item, window.Tree().RootNode());
    return item;
}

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
        QFile::setPermissions(path_, QFile::permissions(path_) | QFileDevice::WriteOwner);
        OpenOwner();
    }
    void TearDown() override {
        StartedAppTest::TearDown();
        SetBuilderWindowFactories(AppIds::IDR_RECORD_BUILDER, {}, {}, {});
        SetApplicationFileViewFactory({});
    }
    // The file as it is on disk again, without the changes of the last case.
    void ReopenUnsaved() {
        if (window_ != nullptr) window_->CloseFrame();
        FlushDeletes();
        owner_->SetModifiedFlag(false);
        owner_->OnCloseDocument();
        FlushDeletes();
        OpenOwner();
        boxes_.texts.clear();
        window_ = nullptr;
    }
    void OpenOwner() {
        owner_ = dynamic_cast<CWinQueryDocument*>(application_->OpenDocumentFile(path_));
        ASSERT_NE(owner_, nullptr);
        actions_ = dynamic_cast<CActionsWindow*>(owner_->GetView());
        ASSERT_NE(actions_, nullptr);
    }
    // A builder action holding the columns (of customers), its window open.
    CRecordBuilderWindow* OpenBuilder(std::vector<Column> columns, const char* response = "Thanks") {
        builder_ = AddAction(*actions_, action_type::kNewRecordBuilder, "NewCustomer");
        builder_->SetSpecification(actions_->Tree().CreateSpecificationForType(action_type::kNewRecordBuilder));
        auto* specification = dynamic_cast<TInsertGroupSpecification*>(builder_->GetSpecification());
        EXPECT_NE(specification, nullptr);
        CFormInfo form(&snippets_);
        for (const Column& each : columns) {
            auto column = std::make_unique<CNRFormColumnInfo>();
            column->SetColumnName(each.name);
            column->SetQualifiedName("customers");
            column->SetTypeCode(static_cast<int32_t>(Code("vcha")));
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
        return condition ? TextToString(condition->ConditionText()) : QStringLiteral("(none)");
    }
    QStringList InsertValues(const QString& name = QStringLiteral("Insert")) const {
        CActionItem* item = Find(name);
        auto* insert = item ? dynamic_cast<TInsertSpecification*>(item->GetSpecification()) : nullptr;
        QStringList values;
        if (insert == nullptr) return values;
        CValueArray records;
        insert->GetValues(records);
        for (uint32_t i = 0; i < records.GetCount(); ++i) values << QString::fromUtf8(records.ElementAt(i)->value);
        return values;
    }
    void SelectColumn(int row) {
        window_->ColumnList()->clearSelection();
        window_->ColumnList()->item(row)->setSelected(true);
    }
    template <class Control>
    Control* ControlOf(int id) const {
        return dynamic_cast<Control*>(FindControl(window_, id));
    }

    TestSnippets snippets_;
    TestCatalog catalog_;
    MessageBoxRecorder boxes_;
    QString path_;
    CWinQueryDocument* owner_ = nullptr;
    CActionsWindow* actions_ = nullptr;
    CActionItem* builder_ = nullptr;
    CRecordBuilderWindow* window_ = nullptr;
};

TEST_F(RecordBuilderAppTest, BuildActionsMakesTheGroupOfTheForm) {
    const struct {
        const char* label;
        std::vector<Column> columns;
        QStringList group;
    } cases[] = {
        {"required field and SQL column",
         {{"name", 1, 1}, {"Addr", 0, 0, kSqlStatement, "SELECT 'x'"}},
         {"IfForm", "  Form", "ElseIfInsert", "  IfMissingRequiredField", "    MissingFieldsMessage",
          "  ElseDoInsert", "    Addr_SQL", "    Insert", "    InsertResponse", "ElseError", "  InvalidFunction",
          "Return"}},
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
        for (const QString& line : each.group) {
            CActionItem* item = Find(line.trimmed());
            ASSERT_NE(item, nullptr) << line.toStdString();
            EXPECT_EQ(item->GetSpecification()->GetDocument(), owner_->GetQueryDocument()) << line.toStdString();
        }
    }
    EXPECT_EQ(ConditionOf("IfInsert"), "('<@ARG _function>'='insert')");

    ReopenUnsaved();
    OpenBuilder({{"name", 1, 1}, {"na-me", 1, 1}, {"Addr", 0, 0, kSqlStatement, "SELECT 'x'"}});
    window_->OnBuildActions();
    EXPECT_EQ(ConditionOf("IfForm"), "('<@ARG _function>'='form') or (!LEN('<@ARG _function>'))");
    EXPECT_EQ(ConditionOf("ElseIfInsert"), "('<@ARG _function>'='insert')");
    EXPECT_EQ(ConditionOf("IfMissingRequiredField"), "(!LEN('<@ARG name>')) or (!LEN('<@ARG name_1>'))")
        << "the second column of a name is read by its numbered field";
    CText page;
    Find("MissingFieldsMessage")->GetSpecification()->GetResultsHtml(page);
    EXPECT_TRUE(TextToString(page).contains("<@IFEMPTY <@ARG name_1>>\r\t<LI>na-me:\r</@IF>\r</UL>"));
    EXPECT_EQ(InsertValues(), QStringList({"<@ARG name>", "<@ARG name_1>", "<@ACTIONRESULT Addr_SQL 1>"}));
    Find("InvalidFunction")->GetSpecification()->GetResultsHtml(page);
    EXPECT_EQ(TextToString(page), "<B>Error: Invalid function value specified in CGI call.</B>");
}

TEST_F(RecordBuilderAppTest, BuildActionsRefusesWithTheReason) {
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
            QFile::setPermissions(path_, QFile::permissions(path_) & ~QFileDevice::WriteOwner &
                                             ~QFileDevice::WriteUser);
            ASSERT_TRUE(owner_->RememberFileStatus());
        }
        OpenBuilder(each.columns, each.response);
        window_->RefreshEditable(false);
        boxes_.texts.clear();
        window_->OnBuildActions();
        EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(each.message)});
        EXPECT_EQ(builder_->GetTreeNode()->childCount(), 0);
    }
}

TEST_F(RecordBuilderAppTest, ResponseIsResultsOrASearchByKey) {
    const struct {
        const char* response;
        int32_t type;
        const char* html;
    } cases[] = {
        {"Added <@COLUMN name>", action_type::kResults, "Added <@ARG name>"},
        {"Added <@COLUMN Addr>", action_type::kSearch, "Added <@COLUMN Addr>"},
    };
    for (const auto& each : cases) {
        ReopenUnsaved();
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
    CActionItem* insert = Find("Insert");
    ASSERT_NE(insert, nullptr);
    builder_->changed = 1;
    boxes_.answer = IDNO;
    window_->OnBuildActions();
    EXPECT_EQ(boxes_.texts, QStringList{LoadResourceString(ActionIds::IDS_REPLACE_BUILDER_ACTIONS)});
    EXPECT_EQ(Find("Insert"), insert) << "the group was kept";
    boxes_.answer = IDYES;
    window_->OnBuildActions();
    EXPECT_EQ(boxes_.texts.size(), 2);
    EXPECT_NE(Find("Insert"), nullptr);
    EXPECT_EQ(Group().size(), 8);
    EXPECT_EQ(builder_->changed, 0);
}

TEST_F(RecordBuilderAppTest, NamesTakenInTheFileAreAvoidedAndReadBack) {
    for (const char* name : {"Insert", "xy_SQL", "ElseError"}) AddAction(*actions_, action_type::kResults, name);
    OpenBuilder({{"name"},
                 {"x y", 0, 0, kSqlStatement, "SELECT 1"},
                 {"x-y", 0, 0, kSqlStatement, "SELECT 2"}});
    window_->OnBuildActions();
    EXPECT_EQ(Group(), QStringList({"IfForm", "  Form", "ElseIfInsert", "  xy_SQL1", "  xy_SQL2", "  Insert1",
                                    "  InsertResponse", "ElseError1", "  InvalidFunction", "Return"}));
    EXPECT_EQ(InsertValues("Insert1"),
              QStringList({"<@ARG name>", "<@ACTIONRESULT xy_SQL1 1>", "<@ACTIONRESULT xy_SQL2 1>"}));
    CText sql;
    dynamic_cast<TCustomSpecification*>(Find("xy_SQL2")->GetSpecification())->GetSql(sql);
    EXPECT_EQ(TextToString(sql), "SELECT 2");
}

TEST_F(RecordBuilderAppTest, TheToolbarRunsBuildActionsThroughTheCommandChain) {
    OpenBuilder({{"name"}});
    auto* frame = dynamic_cast<CRecordChildWnd*>(window_->ParentFrame());
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->ToolBar()->BuildActionsButton(), nullptr);
    frame_->MDIActivate(frame);
    ASSERT_TRUE(WaitFor([&] { return frame_->ActiveChild() == frame; }));
    frame->ToolBar()->BuildActionsButton()->click();
    EXPECT_EQ(Group().size(), 8);
}

}  // namespace
