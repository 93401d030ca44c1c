/*
 * Checks that a list of copied actions survives the trip through bytes and that unreadable bytes
 * leave the list empty. One helper builds a fixed list of two actions, which both tests turn into
 * bytes with ToBytes. The first test reads them into a second list and compares it field by field;
 * the second feeds FromBytes damaged variants and expects a refusal.
 */
#include "ActionTestSupport.h"

#include "actions/ActionDragList.h"
#include "actions/ActionTypes.h"
#include "model/ContainerSpecification.h"

#include <QDataStream>
#include <QIODevice>

namespace {

QString CommentOf(const CActionItem& item) {
    return item.GetComment();
}

// A Search action with a comment, then a group with its container, as a copy carries them.
std::unique_ptr<CActionDragList> TwoActions() {
    auto list = std::make_unique<CActionDragList>();
    auto search = std::make_unique<CActionItem>(1, "Find");
    search->SetSpecification(NewSpecificationForType(1));
    search->Rename("Find");
    search->GetSpecification()->SetComment(CText("looks it up"));
    search->SetParentName("Block");
    search->SetPreviousSiblingName("Start");
    auto group = std::make_unique<CActionItem>(14, "Block");
    group->SetSpecification(NewSpecificationForType(14));
    group->AddContainer(new TContainerSpecification());
    group->GetContainer(0)->SetName(CText("ContainerSpecif__7"));
    group->SetExpanded(true);
    // Each item is filled in completely before this point, because the move leaves search and
    // group null.
    list->Add(std::move(search));
    list->Add(std::move(group));
    return list;
}

TEST(ActionDragList, ASnapshotCarriesTheActionsWithTheirSpecifications) {
    const std::unique_ptr<CActionDragList> original = TwoActions();
    const QByteArray bytes = original->ToBytes();
    // Changed after the bytes were taken: the copy must still say "looks it up", so the snapshot
    // can't depend on the live original.
    original->GetAt(0)->GetSpecification()->SetComment(CText("changed later"));

    CActionDragList copy;
    ASSERT_TRUE(copy.FromBytes(bytes));
    // Asserted, not expected, since the lines below dereference items 0 and 1.
    ASSERT_EQ(copy.GetCount(), 2);
    const CActionItem& search = *copy.GetAt(0);
    EXPECT_EQ(search.GetType(), 1);
    EXPECT_EQ(search.GetName(), "Find");
    EXPECT_EQ(NameOf(search.GetSpecification()), "Find");
    EXPECT_EQ(CommentOf(search), "looks it up");
    EXPECT_EQ(search.GetParentName(), "Block");
    EXPECT_EQ(search.GetPreviousSiblingName(), "Start");
    // Compared with a freshly built list, as the original's comment has changed by now.
    EXPECT_TRUE(search.GetSpecification()->IsEqual(*TwoActions()->GetAt(0)->GetSpecification()));
    const CActionItem& group = *copy.GetAt(1);
    ASSERT_EQ(group.GetContainerCount(), 1);
    EXPECT_EQ(NameOf(group.GetContainer(0)), "ContainerSpecif__7");
    EXPECT_TRUE(group.IsExpanded());
    EXPECT_EQ(copy.GetAt(2), nullptr);
}

TEST(ActionDragList, DamagedSnapshotsGiveNoActions) {
    const QByteArray good = TwoActions()->ToBytes();
    QByteArray hugeCount;
    QDataStream out(&hugeCount, QIODevice::WriteOnly);
    // Just three numbers, 12 bytes in all, the last announcing 2147483647 with nothing after it.
    out << quint32(0x56414354) << quint32(1) << quint32(0x7fffffff);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() - 5)},
        {"another format", QByteArray("text/plain: hello")},
        {"a count beyond the bytes", hugeCount},
    };
    for (const auto& c : cases) {
        CActionDragList list;
        // An item already present makes the count of 0 below meaningful: a failed read must also
        // drop the old content.
        list.Add(std::make_unique<CActionItem>(8, "Old"));
        EXPECT_FALSE(list.FromBytes(c.bytes)) << c.what;
        EXPECT_EQ(list.GetCount(), 0) << c.what;
    }
}

}  // namespace
