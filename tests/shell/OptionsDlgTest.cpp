/*
 * Drives the Preferences dialog of a started application and checks what it shows and what it
 * leaves in the registry. The fixture starts the application with a fake source control component;
 * RunPreferences then opens the dialog through its command, lets a callback act on it and closes
 * it with OK or Cancel. Other tests build the dialog directly when they need no closing step.
 * Results are read back through StoredInt and StoredText, whose fallback values reveal that
 * nothing was written.
 */
#include "AppTestSupport.h"
#include "LayoutCheck.h"
#include "app/OptionsTextPage.h"
#include "controls/resources/ControlIds.h"
#include "platform/DialogControls.h"
#include "platform/DocTemplate.h"
#include "platform/MdiChildFrame.h"
#include "platform/Registry.h"
#include "platform/View.h"
#include "shell/OptionsDlg.h"
#include "shell/OptionsGeneralPage.h"
#include "shell/OptionsSrcCtrlPage.h"
#include "shell/Profile.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/FrameCommandIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/OptionsPageServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace ShellIds;
using namespace FrameCommandIds;

constexpr ResourceId kTestTemplate = 9310;

// Counts the ApplyOptions calls, so a test can tell whether OK reached the document and how often.
class OptionsCountingDocument : public CVessaDocument {
  public:
    void ApplyOptions() override { ++applied; }
    int applied = 0;
};

// The fallback goes in both as the initial value and as the profile's default, so -999 means
// nothing is stored. No test here stores -999 itself.
int32_t StoredInt(ResourceId section, ResourceId name, int32_t missing = -999) {
    int32_t value = missing;
    CUserRegistryProfile().GetInt(section, name, missing, &value);
    return value;
}

QString StoredText(ResourceId section, ResourceId name) {
    QString value;
    CUserRegistryProfile().GetString(section, name, QStringLiteral("<missing>"), value);
    return value;
}

QStringList Entries(const QComboBox* box) {
    QStringList entries;
    for (int index = 0; index < box->count(); ++index) entries << box->itemText(index);
    return entries;
}

class OptionsDlgTest : public StartedAppTest {
  protected:
    // Calls IsolatedUserTest::SetUp directly and then Start, so the control resources, the Text
    // page factory and the fake providers are in place before the application starts.
    void SetUp() override {
        IsolatedUserTest::SetUp();
        RegisterControlResources();
        SetTextOptionsPageFactory([] { return new COptionsTextPage; });
        sourceControl_.providerNames = {"Zed", "alpha", "Beta"};
        sourceControl_.providers = 3;
        Start(&sourceControl_);
        application_->Splash().Close();
    }
    void TearDown() override {
        // The factory is set through a free function and is not owned by the fixture, so it is
        // cleared here to keep it from reaching the next test.
        SetTextOptionsPageFactory({});
        StartedAppTest::TearDown();
    }
    // Runs the Preferences command; act works on the dialog before it closes with OK or Cancel.
    void RunPreferences(const std::function<void(COptionsDlg&)>& act, bool ok) {
        bool ran = false;
        // The command does not return until the dialog closes, so the work is queued first. The
        // zero timer fires once the dialog's own event loop runs, and the captured locals are
        // still alive then because this method is still waiting.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = dynamic_cast<COptionsDlg*>(modal);
            if (!dialog) {
                // Any other modal widget is closed too. The command can then return and the test
                // fails on ran instead of hanging.
                if (modal) modal->close();
                return;
            }
            ran = true;
            act(*dialog);
            ok ? dialog->accept() : dialog->reject();
        });
        EXPECT_TRUE(RunCommand(frame_, AppIds::ID_PREFERENCES));
        EXPECT_TRUE(ran);
    }
    // Finds a page by its type, makes it the active one and returns it, or null when the dialog
    // has no such page. The activation matters: a page that was never active counts as unopened
    // and may save nothing.
    template <typename Page>
    static Page* PageOf(COptionsDlg& dialog) {
        for (int index = 0; index < dialog.PageCount(); ++index)
            if (auto* page = dynamic_cast<Page*>(dialog.GetPage(index))) {
                dialog.SetActivePage(index);
                return page;
            }
        return nullptr;
    }
    static void StoreSourceControl(const QString& provider, int32_t addNew) {
        CUserRegistryProfile profile;
        profile.WriteString(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER, provider);
        profile.WriteInt(IDS_REG_SOURCE_CONTROL, IDS_REG_ADD_NEW_PROJECTS, addNew);
    }

    // Handed by address to the application and the dialogs, so a test changes providers, login or
    // answers here before it opens the next dialog.
    FakeSourceControl sourceControl_;
};

TEST_F(OptionsDlgTest, PagesFollowWhatTheProgramProvides) {
    QStringList captions;
    RunPreferences(
        [&](COptionsDlg& dialog) {
            for (int index = 0; index < dialog.PageCount(); ++index)
                captions << dialog.GetPage(index)->Caption();
            EXPECT_EQ(dialog.windowTitle(), "Preferences");
        },
        false);
    EXPECT_EQ(captions, QStringList({"General", "Text", "Source Control"}));

    // Without a factory there is no Text page, and with no providers or a null component there is
    // no Source Control page. One of the three pages remains.
    SetTextOptionsPageFactory({});
    sourceControl_.providers = 0;
    COptionsDlg bare(IDS_PREFERENCES, frame_, 0, &sourceControl_);
    EXPECT_EQ(bare.PageCount(), 1);
    COptionsDlg noComponent(IDS_PREFERENCES, frame_, 0, nullptr);
    EXPECT_EQ(noComponent.PageCount(), 1);
}

TEST_F(OptionsDlgTest, GeneralValuesLoadAndSaveThroughTheRegistry) {
    {
        CUserRegistryProfile profile;
        profile.WriteInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_INCLUDE_SYSTEM_TABLES, 1);
        profile.WriteInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES, 7);
        profile.WriteInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_SHOW_HELP_DLG, 2);
        profile.WriteInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_USE_BUILT_IN_EDITOR, 0);
    }
    // The constructor alone reads the registry; no dialog is needed to see the loaded values.
    COptionsGeneralPage loaded;
    EXPECT_EQ(loaded.includeSystemTables, 1);
    EXPECT_EQ(loaded.maximumTables, 7);
    EXPECT_EQ(loaded.showHelpDialog, 0) << "only 1 shows the note";
    EXPECT_EQ(loaded.useBuiltInEditor, 0);

    // A typed 0 is stored as 20, but -5 is stored unchanged, so the replacement does not extend to
    // negative numbers.
    const struct {
        const char* typed;
        int32_t stored;
    } cases[] = {{"0", 20}, {"-5", -5}, {"40", 40}};
    for (const auto& test : cases) {
        RunPreferences(
            [&](COptionsDlg& dialog) {
                auto* page = PageOf<COptionsGeneralPage>(dialog);
                ASSERT_NE(page, nullptr);
                auto* tables = static_cast<QLineEdit*>(FindControl(page, IDC_MAXIMUM_TABLES));
                EXPECT_EQ(tables->text(), "7") << "shown from the registry";
                tables->setText(test.typed);
            },
            true);
        EXPECT_EQ(StoredInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES), test.stored) << test.typed;
        // Puts 7 back, because the next round again expects the field to open with 7.
        CUserRegistryProfile().WriteInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES, 7);
    }
    // The 2 written at the start was loaded as 0, and saving the page wrote that 0 back.
    EXPECT_EQ(StoredInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_SHOW_HELP_DLG), 0);
}

TEST_F(OptionsDlgTest, CancelWritesNothingAndUnopenedPagesKeepTheirValues) {
    StoreSourceControl("Beta", 1);
    RunPreferences(
        [](COptionsDlg& dialog) {
            // Changes something on all three pages before cancelling, so a page that saved in
            // spite of Cancel would show in the values below.
            static_cast<QLineEdit*>(FindControl(PageOf<COptionsGeneralPage>(dialog), IDC_MAXIMUM_TABLES))
                ->setText("3");
            auto* text = PageOf<COptionsTextPage>(dialog);
            text->DefaultsButton()->click();
            auto* sourceControl = PageOf<COptionsSrcCtrlPage>(dialog);
            sourceControl->ProviderList()->setCurrentIndex(0);
        },
        false);
    EXPECT_EQ(StoredInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES), -999);
    EXPECT_EQ(StoredInt(IDS_REG_TEXT_OPTIONS, IDS_REG_ENABLE_COLOR), -999);
    EXPECT_EQ(StoredText(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER), "Beta");

    // Confirms the dialog without activating a page. General writes 25, the value it holds when
    // nothing is stored, while the other two pages leave their sections as they were.
    RunPreferences([](COptionsDlg&) {}, true);
    EXPECT_EQ(StoredInt(IDS_REG_GENERAL_OPTIONS, IDS_REG_NUM_OF_TABLES), 25)
        << "the General page always saves";
    EXPECT_EQ(StoredInt(IDS_REG_TEXT_OPTIONS, IDS_REG_ENABLE_COLOR), -999)
        << "the Text page was never opened";
    EXPECT_EQ(StoredText(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER), "Beta");
    EXPECT_EQ(StoredInt(IDS_REG_SOURCE_CONTROL, IDS_REG_SHOW_ALL_FILES), -999);
}

// Whether every control shows at every font is checked with the other dialogs'.
TEST_F(OptionsDlgTest, EveryPageShowsAtOneSize) {
    for (const FontVariant& variant : kFontVariants) {
        SCOPED_TRACE(variant);
        // Set before the dialog is built and kept for the whole round, so the pages are laid out
        // in this font.
        const ScaledApplicationFont font(variant);
        QList<QSize> sizes;
        RunPreferences(
            [&](COptionsDlg& dialog) {
                for (int index = 0; index < dialog.PageCount(); ++index) {
                    dialog.SetActivePage(index);
                    // Lets pending layout and resize events run, since the size read before them
                    // could still be the previous page's.
                    QCoreApplication::processEvents();
                    sizes << dialog.size();
                }
            },
            false);
        // Must stop the test on a wrong count, because sizes.first() below needs a non-empty list.
        ASSERT_EQ(sizes.size(), 3);
        EXPECT_EQ(sizes, QList<QSize>(3, sizes.first()));
    }
}

TEST_F(OptionsDlgTest, SourceControlPageListsTheProvidersAndSavesTheChoice) {
    struct Case {
        const char* title;
        QStringList providers;
        QString storedProvider;
        int32_t storedAddNew;
        QStringList entries;
        QString selected;
    };
    const QString dontAdd = "[Don't Add New Projects To Source Control]";
    const QString askMe = "[Ask Me To Select A Provider When Adding]";
    // The providers are listed in order regardless of case: Zed, alpha, Beta becomes alpha, Beta,
    // Zed. The "Ask Me" entry appears with three providers but not with one. A stored "beta"
    // selects "Beta", while the unknown "Gone" falls back to the "Don't Add" entry, as does a
    // stored add-new value of 0.
    const Case cases[] = {
        {"one provider", {"Git"}, "", 1, {dontAdd, "Git"}, dontAdd},
        {"three providers", {"Zed", "alpha", "Beta"}, "", 1, {dontAdd, askMe, "alpha", "Beta", "Zed"}, askMe},
        {"stored provider",
         {"Zed", "alpha", "Beta"},
         "beta",
         1,
         {dontAdd, askMe, "alpha", "Beta", "Zed"},
         "Beta"},
        {"stale provider",
         {"Zed", "alpha", "Beta"},
         "Gone",
         1,
         {dontAdd, askMe, "alpha", "Beta", "Zed"},
         dontAdd},
        {"add nothing", {"Zed", "alpha", "Beta"}, "", 0, {dontAdd, askMe, "alpha", "Beta", "Zed"}, dontAdd},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.title);
        sourceControl_.providerNames = test.providers;
        StoreSourceControl(test.storedProvider, test.storedAddNew);
        // The dialog is built but never run; activating the page through PageOf is enough to fill
        // its controls.
        COptionsDlg dialog(IDS_PREFERENCES, frame_, 0, &sourceControl_);
        auto* page = PageOf<COptionsSrcCtrlPage>(dialog);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Entries(page->ProviderList()), test.entries);
        EXPECT_EQ(page->ProviderList()->currentText(), test.selected);
        EXPECT_EQ(page->LoggedInText()->text(), "<Not Logged In>");
        EXPECT_FALSE(page->AdvancedButton()->isEnabled());
    }

    // Set after the loop, because the cases above rely on a component that is not initialized: no
    // login name and a disabled Advanced button.
    sourceControl_.initialized = true;
    sourceControl_.loginName = "ada";
    sourceControl_.advancedFlags = 1;
    RunPreferences(
        [](COptionsDlg& dialog) {
            auto* page = PageOf<COptionsSrcCtrlPage>(dialog);
            EXPECT_EQ(page->LoggedInText()->text(), "ada");
            EXPECT_TRUE(page->AdvancedButton()->isEnabled());
            // Looked up by text, because the list's sorting decides the position.
            page->ProviderList()->setCurrentIndex(page->ProviderList()->findText("Zed"));
            static_cast<QCheckBox*>(FindControl(page, IDC_SCC_ONLY_SELECTED))->setChecked(true);
            static_cast<QLineEdit*>(FindControl(page, IDC_SCC_LOGIN))->setText("ada");
        },
        true);
    EXPECT_EQ(StoredText(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_PROVIDER), "Zed");
    // The last case above stored 0; choosing a provider turned it into 1.
    EXPECT_EQ(StoredInt(IDS_REG_SOURCE_CONTROL, IDS_REG_ADD_NEW_PROJECTS), 1);
    // Stored as the opposite of the box: checking "only selected" gives 0 for showing all files.
    EXPECT_EQ(StoredInt(IDS_REG_SOURCE_CONTROL, IDS_REG_SHOW_ALL_FILES), 0);
    EXPECT_EQ(StoredText(IDS_REG_SOURCE_CONTROL, IDS_REG_DEFAULT_USERNAME), "ada");
    EXPECT_EQ(StoredInt(IDS_REG_SOURCE_CONTROL, IDS_REG_PROMPT_ON_INSERT), 1);
    EXPECT_EQ(StoredInt(IDS_REG_SOURCE_CONTROL, IDS_REG_CHECKOUT_PROMPT), 0);
}

// Three calls give two messages. An answer of 0 reports nothing, -3 without an error text gives
// the general message, and -3 with a text shows that text instead.
TEST_F(OptionsDlgTest, AdvancedOptionsFailuresAreReported) {
    sourceControl_.initialized = true;
    sourceControl_.advancedFlags = 1;
    COptionsDlg dialog(IDS_PREFERENCES, frame_, 0, &sourceControl_);
    auto* page = PageOf<COptionsSrcCtrlPage>(dialog);
    MessageBoxRecorder messages;
    sourceControl_.advancedAnswer = 0;
    page->OnAdvanced();
    sourceControl_.advancedAnswer = -3;
    page->OnAdvanced();
    sourceControl_.errorText = "Provider refused";
    page->OnAdvanced();
    EXPECT_EQ(messages.texts, QStringList({"An error occurred accessing the source code control system",
                                           "Provider refused"}));
}

TEST_F(OptionsDlgTest, OkAppliesTheOptionsToEveryOpenDocument) {
    // Registered under the id the template is built with, and before LoadTemplate is called.
    static const StringResource strings[] = {{kTestTemplate, "\nPage\nPage\nPages (*.pg)\n.pg\nPage\nPage"}};
    Resources::Instance().AddStrings(strings);
    auto* pages = new DocTemplate(
        kTestTemplate, [] { return new OptionsCountingDocument; }, [] { return new MdiChildFrame; },
        [] { return new View; });
    pages->LoadTemplate();
    application_->AddDocTemplate(pages);
    // An empty path opens a new document. The cast relies on the template's factory above, which
    // makes this type.
    auto* first = static_cast<OptionsCountingDocument*>(pages->OpenDocumentFile(QString()));
    auto* second = static_cast<OptionsCountingDocument*>(pages->OpenDocumentFile(QString()));
    ASSERT_TRUE(first && second);

    // Cancel comes first because the counters are never reset: they must still be 0 here and
    // exactly 1 after the OK that follows.
    RunPreferences([](COptionsDlg&) {}, false);
    EXPECT_EQ(first->applied + second->applied, 0);
    RunPreferences([](COptionsDlg&) {}, true);
    EXPECT_EQ(first->applied, 1);
    EXPECT_EQ(second->applied, 1);
}

}  // namespace
