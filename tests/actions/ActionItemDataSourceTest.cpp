/*
 * Checks how an action takes on a data source: applied directly, picked in a dialog, or used to
 * qualify the names of its tables. The fixture puts an action that stores a data source and one
 * that does not into a loaded tree, and a fake browser answers the dialog and the open. Tests set
 * the browser's choice, openSucceeds and opensWait before they call the action, then read the
 * result from its specification, its tree row and the document's modified flag. While opensWait is
 * set, a pick stays unanswered until FinishOpens runs, which leaves room for changes in between.
 */
#include "ActionTestSupport.h"
#include "shell/DataSourceBrowserDouble.h"

#include "model/FourCC.h"
#include "model/specs/SearchSpecification.h"
#include "platform/ModelText.h"
#include "shell/AdminApplication.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The host name is the name in lower case with a suffix, so "Sales" gets the host "sales-dsn".
CDSPref Descriptor(const char* name) {
    CDSPref descriptor;
    descriptor.HostType = FourCC("odbc");
    descriptor.Name = name;
    descriptor.HostName = QString(name).toLower() + "-dsn";
    return descriptor;
}

// A Search and a Mail action in the tree of a writable file, with a browser that has Sales open.
class ActionItemDataSourceTest : public ActionsWindowFixture {
  protected:
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        window.LoadTree("shop.vaf");
        search = Add(action_type::kSearch, "Find");
        mail = Add(action_type::kMail, "Send");
        browser.open = Descriptor("Sales");
    }
    // The item has to be in the window's list as well as in the tree, so it is released from its
    // unique_ptr and registered in both.
    CActionItem* Add(int32_t type, const QString& name) {
        CActionItem* item = window.Tree().NewActionItem(type, name).release();
        window.GetActionItemList().append(item);
        window.Tree().InsertActionItem(item, window.Tree().RootNode());
        return item;
    }
    // The pick's answer; it must come exactly once, before the pick returns since the browser answers opens
    // at once.
    static bool Picked(CActionItem* item, bool onlyWhenUnset) {
        int answers = 0;
        // Stays false when no answer comes, so a missing answer reads as a refusal besides failing
        // the count.
        bool picked = false;
        item->PickDataSource(onlyWhenUnset, [&](bool answer) {
            ++answers;
            picked = answer;
        });
        EXPECT_EQ(answers, 1);
        return picked;
    }
    // Reads the descriptor back out of the specification and not from the item or the tree;
    // "(none)" means the specification yields no descriptor.
    QString StoredName(CActionItem* item) {
        std::unique_ptr<CDSPref> descriptor = MakeDSPrefFromSpec(*item->GetSpecification());
        return descriptor ? descriptor->Name : "(none)";
    }
    // Leaves an empty file its owner may only read. The permissions are dropped before
    // RememberFileStatus, so that the status the document remembers is the read-only one.
    void MakeFileReadOnly() {
        const QString path = folder.filePath("locked.vaf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        ASSERT_TRUE(document.RememberFileStatus(path));
    }

    // Declared ahead of the browser, so it is built before it and destroyed after it.
    CAdminApplication application;
    FakeDataSourceBrowser browser;
    QTemporaryDir folder;
    CActionItem* search = nullptr;
    CActionItem* mail = nullptr;
};

TEST_F(ActionItemDataSourceTest, AnOpenDataSourceIsAppliedAndShownOthersClearTheAction) {
    const CDSPref sales = Descriptor("Sales");
    search->ApplyDataSource(&sales);
    EXPECT_EQ(StoredName(search), "Sales");
    EXPECT_EQ(search->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn), "Sales");
    EXPECT_EQ(browser.selected, QStringList{"Sales"});
    EXPECT_TRUE(document.IsModified());

    // The browser has just Sales open, so applying Archive stores nothing and wipes the Sales
    // record as well; a kind of 0 is the empty record.
    const CDSPref closed = Descriptor("Archive");
    search->ApplyDataSource(&closed);
    EXPECT_EQ(search->GetSpecification()->GetDataSourceRecord()->kind, 0u);
    EXPECT_TRUE(search->LacksDataSource());

    mail->ApplyDataSource(&sales);  // no data source of its own
    EXPECT_EQ(MakeDSPrefFromSpec(*mail->GetSpecification()), nullptr);
}

TEST_F(ActionItemDataSourceTest, PickingAsksOnlyWhenNeededAndKeepsTheActionOnCancelOrFailure) {
    const CDSPref sales = Descriptor("Sales");
    const CDSPref archive = Descriptor("Archive");
    search->ApplyDataSource(&sales);

    EXPECT_TRUE(Picked(search, true));  // already set: no dialog
    EXPECT_EQ(browser.dialogsShown, 0);

    // No choice has been set yet, which the fake treats as a cancelled dialog.
    EXPECT_FALSE(Picked(search, false));  // cancelled
    EXPECT_EQ(StoredName(search), "Sales");

    // A choice whose open fails must leave the stored Sales alone, just as a cancel does.
    browser.choice = &archive;
    browser.openSucceeds = false;
    EXPECT_FALSE(Picked(search, false));
    EXPECT_EQ(StoredName(search), "Sales");

    browser.openSucceeds = true;
    EXPECT_TRUE(Picked(search, false));
    EXPECT_EQ(StoredName(search), "Archive");
    EXPECT_EQ(browser.opened.last(), "Archive");
    EXPECT_EQ(search->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn), "Archive");
    // The choice would still open, so this refusal comes from the Mail action, which takes no data
    // source.
    EXPECT_FALSE(Picked(mail, false));
}

TEST_F(ActionItemDataSourceTest, AReadOnlyFileKeepsItsDataSources) {
    const CDSPref sales = Descriptor("Sales");
    // With a choice ready, a pick that reached the dialog would succeed; the refusal has to come
    // from the read-only file, before a dialog is shown.
    browser.choice = &sales;
    MakeFileReadOnly();
    search->ApplyDataSource(&sales);
    EXPECT_FALSE(Picked(search, false));
    EXPECT_TRUE(search->LacksDataSource());
    EXPECT_EQ(browser.dialogsShown, 0);
}

// The choice is stored once the data source is open, and an answer for an action gone by then is dropped.
TEST_F(ActionItemDataSourceTest, APickWaitsForTheOpenAndIsDroppedWhenTheActionGoes) {
    const CDSPref archive = Descriptor("Archive");
    browser.choice = &archive;
    browser.opensWait = true;
    int answers = 0;
    search->PickDataSource(false, [&](bool picked) {
        ++answers;
        EXPECT_TRUE(picked);
    });
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(search->LacksDataSource());
    browser.FinishOpens();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(StoredName(search), "Archive");

    std::unique_ptr<CActionItem> gone = window.Tree().NewActionItem(action_type::kSearch, "Gone");
    // Would raise the count to 2 if it ran after the action is gone.
    gone->PickDataSource(false, [&](bool) { ++answers; });
    gone.reset();
    browser.FinishOpens();
    EXPECT_EQ(answers, 1);
    // The browser counts both opens, so the second pick did reach it and was dropped on the way
    // back.
    EXPECT_EQ(browser.opened.size(), 2);
}

// Of two choices in flight the latest wins, even when the earlier one's open ends last.
TEST_F(ActionItemDataSourceTest, TheLatestChoiceWinsWhicheverOpenEndsLast) {
    const CDSPref slow = Descriptor("Slow");
    const CDSPref loaded = Descriptor("Loaded");
    QStringList answers;
    // The browser keeps a pointer to the choice, so the descriptors must outlive the opens. A name
    // is noted for a true answer alone.
    const auto pick = [&](const CDSPref& choice, const char* name) {
        browser.choice = &choice;
        search->PickDataSource(false, [&answers, name](bool picked) {
            if (picked) answers << name;
        });
    };
    browser.opensWait = true;
    pick(slow, "Slow");
    browser.opensWait = false;
    pick(loaded, "Loaded");
    EXPECT_EQ(StoredName(search), "Loaded");
    // Cleared so that the last check can show that the late end of Slow changes nothing in the
    // document.
    document.SetModifiedFlag(false);

    browser.FinishOpens();
    EXPECT_EQ(StoredName(search), "Loaded");
    EXPECT_EQ(search->GetTreeNode()->text(CActionTreeCtrl::kDataSourceColumn), "Loaded");
    EXPECT_EQ(answers, QStringList{"Loaded"});
    EXPECT_FALSE(document.IsModified());
}

TEST_F(ActionItemDataSourceTest, TablesAreQualifiedFromTheCatalogAndTheirColumnsRecorded) {
    browser.AddTable("dbo", "Orders", {"id", "total"});
    auto* specification = dynamic_cast<TSearchSpecification*>(search->GetSpecification());
    CTextArray tables;
    // One name differs from the catalog in case and one also in its owner, and both end as
    // dbo.Orders; the third has no match and stays as typed.
    for (const char* name : {"orders", "other.ORDERS", "unknown"}) tables.Add(new CText(name));
    specification->SetTables(&tables);

    const CDSPref sales = Descriptor("Sales");
    search->QualifyTablesFromCatalog(&sales);
    specification->GetTables(tables);
    QStringList names;
    for (uint32_t i = 0; i < tables.GetCount(); ++i) {
        QString name;
        TextToCString(*tables.GetAt(i), name);
        names << name;
    }
    tables.DeleteAll();
    EXPECT_EQ(names, (QStringList{"dbo.Orders", "dbo.Orders", "unknown"}));
    // Two entries became the same table, yet its columns are recorded once: id and total make 2,
    // not 4. Index 1 is therefore total.
    ASSERT_EQ(specification->ColumnInfo().GetCount(), 2u);
    ColumnRecord record;
    specification->ColumnInfo().GetAt(1, record);
    EXPECT_STREQ(record.column, "total");
    EXPECT_STREQ(record.table, "Orders");
}

}  // namespace
