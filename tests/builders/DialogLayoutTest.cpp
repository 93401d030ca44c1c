// Every dialog of the program, each made with the real objects it shows, on a 1024x768 screen: at each font
// it shows every control of every page and fits the screen, both when it opens at the font and when the
// font changes while it is open.

#include "LayoutCheck.h"
#include "shell/AppTestSupport.h"

#include "app/FormatServices.h"
#include "app/OptionsTextPage.h"
#include "browser/DalDataSourceDlg.h"
#include "browser/DataSourceDlg.h"
#include "browser/DataSourceLoginDlg.h"
#include "browser/DataSourceView.h"
#include "browser/OCIDataSourceDlg.h"
#include "browser/OdbcDsnDlg.h"
#include "browser/SelectTablesDlg.h"
#include "browser/common/CatalogInfo.h"
#include "browser/resources/BrowserIds.h"
#include "builders/FieldWizardDlgs.h"
#include "builders/ListWizardDlg.h"
#include "builders/PageFormatDlg.h"
#include "controls/ButtonTitlesDlg.h"
#include "controls/CustomColumnTextDlg.h"
#include "controls/JoinDialogs.h"
#include "controls/VariablesWindow.h"
#include "editors/FindDialog.h"
#include "editors/ReplaceDialog.h"
#include "editors/resources/EditorIds.h"
#include "projects/NewSnippetDialog.h"
#include "projects/SnippetView.h"
#include "projects/resources/SnippetIds.h"
#include "shell/AboutDialog.h"
#include "shell/ExceptionReport.h"
#include "shell/HelpInfoDialog.h"
#include "shell/OptionsDlg.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/services/FormatServices.h"
#include "shell/services/OptionsPageServices.h"

#include <QDir>
#include <functional>
#include <memory>

namespace {

// A name long enough to need more than a short line wherever it is shown.
const QString kLongName = QStringLiteral("sales_history_2026.customer_order_lines_by_region_and_quarter");

class DialogLayoutTest : public StartedAppTest {
  protected:
    void SetUp() override {
        // The direct base's SetUp is passed over, because Start is called explicitly further down,
        // once the resources, the page factory and the format services are registered.
        IsolatedUserTest::SetUp();
        RegisterBrowserResources();
        RegisterEditorResources();
        RegisterSnippetResources();
        SetTextOptionsPageFactory([] { return new COptionsTextPage; });
        // The services are a member of this fixture, so TearDown has to clear the pointer again.
        SetFormatServices(&formats_);
        // The names and the count below describe the same two providers and have to change
        // together.
        sourceControl_.providerNames = {"Local history", "Shared store"};
        sourceControl_.providers = 2;
        dataSources_ = std::make_unique<CDataSourceView>();
        snippets_ = std::make_unique<CSnippetView>();
        Start(&sourceControl_);
        application_->Splash().Close();
        // The main window gets the same size that ExpectShowsAll takes as the limit for a dialog.
        frame_->resize(kSmallScreenMainWindowSize);
        // mkpath makes the missing parents too, so the New snippet dialog gets an existing root
        // with nested folders. A failed ASSERT here ends SetUp, and the test body is not run.
        ASSERT_TRUE(QDir().mkpath(SnippetRoot() + "/Forms/Search"));
        // Owners alternate and the last table gets the long name: table 29 is orders_29 of
        // warehouse_operations, table 30 is kLongName of sales. The list is thus long as well as
        // wide.
        for (int index = 1; index <= 30; ++index) {
            auto table = std::make_unique<CTableInfo>();
            table->SetOwner(index % 2 == 0 ? "sales" : "warehouse_operations");
            table->SetName(index == 30 ? kLongName : QStringLiteral("orders_%1").arg(index));
            table->SetType("TABLE");
            tables_.push_back(std::move(table));
        }
    }
    void TearDown() override {
        // The base is torn down first, while the views and the registered services still exist.
        StartedAppTest::TearDown();
        dataSources_.reset();
        snippets_.reset();
        // Without this the global pointer would lead into a destroyed fixture when the next test
        // of the process runs.
        SetFormatServices(nullptr);
        SetTextOptionsPageFactory({});
    }
    QString SnippetRoot() const { return Folder() + "/snippets"; }

    // One row per dialog: its name and how to make it over the main window.
    std::vector<std::pair<const char*, std::function<QDialog*()>>> Dialogs() {
        // The factories copy this pointer, and those that use members capture this, so they may
        // run only while the fixture and the main window exist. Each call makes a new dialog that
        // the caller owns.
        QWidget* parent = frame_;
        return {
            {"About", [=] { return new CAboutDlg(parent); }},
            {"Exception report",
             [=] {
                 return new CExceptionDialog({0xC0000005u, 0x7f3a12u, "Access violation"}, parent);
             }},
            {"Help information",
             [=, this] { return new CHelpInfoDialog(Folder() + "/help/start.htm", parent); }},
            {"Preferences",
             [=, this] {
                 return new COptionsDlg(FrameCommandIds::IDS_PREFERENCES, parent, 0, &sourceControl_);
             }},
            {"Data source selection", [=, this] { return new CDataSourceDlg(dataSources_.get(), parent); }},
            {"ODBC data source",
             [=] {
                 auto* dialog = new COdbcDsnDlg({"SQLite3", "PostgreSQL Unicode"}, QString(), {}, parent);
                 // The settings hold a long path, so the dialog is measured with wide content in
                 // it and not just empty.
                 dialog->SetSettings(
                     {{"Database", "/var/lib/data/" + kLongName + ".db"}, {"Timeout", "100"}});
                 return dialog;
             }},
            {"Data source login",
             [=] {
                 auto* dialog = new CDataSourceLoginDlg(parent);
                 dialog->SetName(kLongName);
                 return dialog;
             }},
            {"Oracle data source", [=] { return new COCIDataSourceDlg(parent); }},
            {"DAL data source", [=] { return new CDalDataSourceDlg(parent); }},
            {"Select tables",
             [=, this] {
                 auto* dialog = new CSelectTablesDlg(kLongName, "user", "password", parent);
                 // The dialog gets the address of the fixture's list, so tables_ must not go away
                 // while it is open.
                 dialog->SetTables(&tables_);
                 return dialog;
             }},
            {"Insert Meta Tag", [=] { return new CVariablesWindow(parent); }},
            {"Custom column text", [=] { return new CCustomColumnTextDlg(parent); }},
            {"Join prompt, short name",
             [=] {
                 auto* dialog = new CPromptJoinDlg(parent);
                 dialog->SetTableName("t");
                 return dialog;
             }},
            {"Join prompt, long name",
             [=] {
                 auto* dialog = new CPromptJoinDlg(parent);
                 // Together with the row above this measures the same dialog with a name of one
                 // character and one of 61.
                 dialog->SetTableName(kLongName);
                 return dialog;
             }},
            {"Tables without a join",
             [=] {
                 auto* dialog = new CNotJoinedTablesDlg(parent);
                 dialog->AddTables({"orders", kLongName});
                 return dialog;
             }},
            {"Button titles", [=] { return new CButtonTitlesDlg(1, parent); }},
            {"New snippet",
             [=, this] { return new CNewSnippetDialog(SnippetRoot(), snippets_.get(), QString(), parent); }},
            {"Find", [=] { return new CFindDialog(parent); }},
            {"Replace", [=] { return new CReplaceDialog(parent); }},
            {"Page Format", [=] { return new CPageFormatDlg(1, parent); }},
            {"Edit wizard", [=] { return new CEditWizardDlg(parent); }},
            {"Check box wizard", [=] { return new CCheckboxWizardDlg(parent); }},
            {"List wizard", [=] { return new CListWizardDlg(parent); }},
        };
    }

    // Shows every control of every page and fits the small screen.
    static void ExpectShowsAll(QDialog* dialog) {
        // An empty text means nothing is clipped. Comparing the text and not a flag makes a
        // failure print what was found.
        EXPECT_EQ(ClippedControls(dialog), "");
        // Both rectangles start at the origin, so only the size counts, not where the dialog
        // stands. A dialog exactly as large as the limit still fits.
        EXPECT_TRUE(QRect(QPoint(), kSmallScreenMainWindowSize).contains(QRect(QPoint(), dialog->size())))
            << "is " << dialog->width() << 'x' << dialog->height();
    }

    TFormatServices formats_;
    FakeSourceControl sourceControl_;
    std::unique_ptr<CDataSourceView> dataSources_;
    std::unique_ptr<CSnippetView> snippets_;
    TableList tables_;
};

TEST_F(DialogLayoutTest, EveryDialogOpensShowingAllItsControlsAtEveryFont) {
    for (const FontVariant& variant : kFontVariants)
        for (const auto& [name, make] : Dialogs()) {
            SCOPED_TRACE(testing::Message() << name << ", " << variant);
            // Declared before the dialog and so destroyed after it: the dialog is made, shown,
            // measured and closed under one font.
            const ScaledApplicationFont font(variant);
            const std::unique_ptr<QDialog> dialog(make());
            dialog->show();
            // A dialog that does not appear ends the whole test, while a failed measurement below
            // lets the remaining rows run. The trace names the row in both cases.
            ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
            ExpectShowsAll(dialog.get());
        }
}

TEST_F(DialogLayoutTest, EveryDialogFollowsAFontChangedWhileItIsOpen) {
    // The loops are the other way round here: one dialog stays open and goes through the fonts one
    // after another.
    for (const auto& [name, make] : Dialogs()) {
        SCOPED_TRACE(name);
        const std::unique_ptr<QDialog> dialog(make());
        dialog->show();
        ASSERT_TRUE(WaitFor([&] { return dialog->isVisible(); }));
        for (const FontVariant& variant : kFontVariants) {
            // The variant is recognised by its name. The test above measures it as well, with the
            // dialog opened at it.
            if (variant.name == kTestFont.name) continue;
            SCOPED_TRACE(testing::Message() << variant);
            // Nothing waits between this line and the check, so the open dialog must have taken on
            // the new font by the time the constructor returns. The object ends with each pass,
            // before the next variant is set.
            const ScaledApplicationFont font(variant);
            ExpectShowsAll(dialog.get());
        }
    }
}

}  // namespace
