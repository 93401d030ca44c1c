/*
 * Builds a check tree of three items under a parent that records toggle messages, and tests how
 * style bits, setters, clicks and added images decide an item's check value and state image. The
 * fixture shows the widgets and runs pending events first, so that cell rectangles exist when a
 * test aims at a box. Clicks reach the tree either as mouse events sent to its viewport or by
 * calling OnClick directly. A test may build more than once; the parent and its recorded toggles
 * carry over to the next tree.
 */
#include "controls/CheckTreeCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Records the check-toggled messages it receives.
class RecordingParent : public QWidget, public IMessageHandler {
  public:
    struct Toggle {
        WPARAM tree;
        LPARAM item;
    };
    std::vector<Toggle> toggles;

    // Only the toggle message is taken; for others false leaves them unhandled and the answer
    // untouched.
    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT&) override {
        if (message != WM_CHECK_TOGGLED) return false;
        toggles.push_back({wParam, lParam});
        return true;
    }
};

// Three top-level items A, B, C inserted with their state by a tree of the given style.
class CheckTreeTest : public ::testing::Test {
  protected:
    void Build(uint32_t style) {
        // These pointers belong to the tree that the next line replaces, so they are dropped
        // before it is destroyed.
        items.clear();
        tree = std::make_unique<CCheckTreeCtrl>(style, &parent);
        for (const char* name : {"A", "B", "C"}) items.push_back(Insert(name, true));
        parent.resize(300, 200);
        tree->resize(300, 200);
        parent.show();
        QApplication::processEvents();
    }
    QTreeWidgetItem* Insert(const char* name, bool withState) {
        CCheckTreeInsert insert;
        insert.text = name;
        // The first letter doubles as the item's data, so item B can be recognised by the value
        // 'B'.
        insert.data = static_cast<LPARAM>(name[0]);
        return tree->InsertItem(insert, withState);
    }
    // The box lies at the left of the cell; four pixels in from the corner is inside it.
    QPoint BoxPoint(QTreeWidgetItem* item) { return tree->CellRect(item).topLeft() + QPoint(4, 4); }
    void Click(const QPoint& point) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt lists the buttons still down after the event, so the left button is held at the
            // press and no longer at the release.
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, QPointF(point), QPointF(tree->viewport()->mapToGlobal(point)),
                              Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(tree->viewport(), &event);
        }
    }

    // Declared before the tree, so destroyed after it. In the other order the parent would delete
    // its child widget first and the unique_ptr would delete it again.
    RecordingParent parent;
    std::unique_ptr<CCheckTreeCtrl> tree;
    std::vector<QTreeWidgetItem*> items;
};

TEST_F(CheckTreeTest, NewItemsTakeTheirBoxFromTheStyle) {
    const struct {
        uint32_t style;
        // A box set by the style is stored as 4, not 1. The image is 1, plus 1 if checked, plus 2
        // if disabled: disabled and checked gives 1 + 1 + 2 = 4. Without a box it is 5, even when
        // the check value is 4.
        int32_t enabled, checked, image;
    } cases[] = {
        {0, 1, 0, 1},
        {CCheckTreeCtrl::kNewChecked, 1, 4, 2},
        {CCheckTreeCtrl::kNewDisabled, 0, 0, 3},
        {CCheckTreeCtrl::kNewDisabled | CCheckTreeCtrl::kNewChecked, 0, 4, 4},
        {CCheckTreeCtrl::kNewWithoutBox | CCheckTreeCtrl::kNewChecked, 1, 4, 5},
    };
    for (const auto& c : cases) {
        Build(c.style);
        SCOPED_TRACE(c.style);
        EXPECT_EQ(tree->IsItemEnabled(items[0]), c.enabled);
        EXPECT_EQ(tree->GetCheck(items[0]), c.checked);
        EXPECT_EQ(tree->StateImage(items[0]), c.image);
        EXPECT_EQ(tree->GetItemData(items[1]), 'B');
    }
    EXPECT_EQ(tree->StateImage(Insert("D", false)), 0);  // without the state no box shows yet
}

TEST_F(CheckTreeTest, StyleBitZeroSwitchesDraggingAndMoveDrops) {
    Build(CCheckTreeCtrl::kDragging);
    EXPECT_EQ(tree->dragEnabled, 1);
    EXPECT_EQ(tree->moveDropAllowed, 1);
    Build(0);
    EXPECT_EQ(tree->dragEnabled, 0);
    EXPECT_EQ(tree->moveDropAllowed, 0);
}

TEST_F(CheckTreeTest, SettersChangeOnlyWhatDiffersAsATruthValue) {
    Build(CCheckTreeCtrl::kNewChecked);
    // SetCheck returns the value from before the call. 5 and 4 are both true, so the stored 4
    // stays; setting 0 does differ, and returns the old 4.
    EXPECT_EQ(tree->SetCheck(items[0], 5), 4);
    EXPECT_EQ(tree->GetCheck(items[0]), 4);
    EXPECT_EQ(tree->SetCheck(items[0], 0), 4);
    EXPECT_EQ(tree->StateImage(items[0]), 1);
    tree->SetItemEnabled(items[0], 0);
    EXPECT_EQ(tree->StateImage(items[0]), 3);

    EXPECT_TRUE(tree->SetItemData(items[2], 77));
    EXPECT_EQ(tree->GetItemData(items[2]), 77);
    // An item not made by InsertItem has no record: setting its data fails, and reading its data
    // or setting its check gives 0.
    QTreeWidgetItem foreign(QStringList{"no record"});
    EXPECT_FALSE(tree->SetItemData(&foreign, 1));
    EXPECT_EQ(tree->GetItemData(&foreign), 0);
    EXPECT_EQ(tree->SetCheck(&foreign, 1), 0);
}

TEST_F(CheckTreeTest, ClickingABoxTogglesItAndTellsTheParentThenTheTree) {
    Build(0);
    tree->SelectOnly(items[0]);
    items[2]->setSelected(true);
    Click(BoxPoint(items[2]));  // one of several selected: the selection stays
    // A click stores 1, unlike the 4 that the style gives a new item.
    EXPECT_EQ(tree->GetCheck(items[2]), 1);
    EXPECT_EQ(tree->SelectedItemsInOrder().size(), 2);
    ASSERT_EQ(parent.toggles.size(), 1u);
    EXPECT_EQ(parent.toggles[0].tree, reinterpret_cast<WPARAM>(tree.get()));
    EXPECT_EQ(parent.toggles[0].item, reinterpret_cast<LPARAM>(items[2]));

    // OnClick returns false when it toggled a box and true when the click changed nothing.
    EXPECT_FALSE(tree->OnClick(BoxPoint(items[1])));  // unselected: it becomes the only selected item
    EXPECT_EQ(tree->GetCheck(items[1]), 1);
    EXPECT_EQ(tree->SelectedItemsInOrder(), QList<QTreeWidgetItem*>{items[1]});
    EXPECT_EQ(tree->currentItem(), items[1]);
}

TEST_F(CheckTreeTest, ClicksThatToggleNothingSendNothing) {
    Build(CCheckTreeCtrl::kNewWithoutBox);
    EXPECT_TRUE(tree->OnClick(BoxPoint(items[0])));  // no box
    Build(0);
    tree->SetItemEnabled(items[0], 0);
    EXPECT_TRUE(tree->OnClick(BoxPoint(items[0])));  // disabled
    const QRect cell = tree->CellRect(items[1]);
    EXPECT_TRUE(tree->OnClick(cell.topLeft() + QPoint(CCheckTreeCtrl::kStateImageSize + 4, 4)));  // label
    // The return value tells whether the boxes were shown before the call: true when hiding them,
    // false when showing them again.
    EXPECT_TRUE(tree->ShowCheckBoxes(false));
    EXPECT_TRUE(tree->OnClick(BoxPoint(items[1])));  // boxes hidden
    EXPECT_FALSE(tree->ShowCheckBoxes(true));
    // Build does not clear the recorded toggles, so this covers the clicks on both trees.
    EXPECT_TRUE(parent.toggles.empty());
    for (QTreeWidgetItem* item : items) EXPECT_EQ(tree->GetCheck(item), 0);
}

TEST_F(CheckTreeTest, AlternativeImagesFollowTheStandardOnes) {
    Build(0);
    QTemporaryDir folder;
    // Three state images side by side, which become three entries of the image list.
    QPixmap strip(3 * CCheckTreeCtrl::kStateImageSize, CCheckTreeCtrl::kStateImageSize);
    strip.fill(Qt::red);
    ASSERT_TRUE(strip.save(folder.filePath("strip.png")));
    // The bitmap is a themed icon found in a fallback folder, which needs some theme to be named.
    const QString themeName = QIcon::themeName();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QIcon::setThemeName("hicolor");
    QIcon::setFallbackSearchPaths({folder.path()});
    static const IconResource icon{0x7F01, "strip"};
    Resources::Instance().AddIcons({&icon, 1});

    // The lookup finds 0x7F01 although bit 16 is set as well. The result is the index of the first
    // new image: 0 to 5 were there, so the strip takes 6 to 8.
    const int32_t first = tree->AddStateImages(0x7F01 | 0x10000, Qt::red);
    // Theme and search paths belong to the whole process, so they are put back before an assertion
    // can leave the test.
    QIcon::setThemeName(themeName);
    QIcon::setFallbackSearchPaths(fallbackPaths);
    EXPECT_EQ(first, 6);
    ASSERT_EQ(tree->StateImages().size(), 9u);
    EXPECT_TRUE(tree->StateImages()[6].toImage().pixelColor(3, 3).alpha() == 0);  // the mask colour is clear
    tree->SetItemAltImages(items[0], 1);
    tree->SetCheck(items[0], 1);
    // Checked is the strip's second image: 6 + 1 = 7.
    EXPECT_EQ(tree->StateImage(items[0]), 7);

    EXPECT_EQ(tree->AddStateImages(0x7F02, Qt::red), 0);  // no such bitmap
    EXPECT_EQ(tree->AddStateImages(0, Qt::red), 0);
    tree->SetCheck(items[0], 0);
    // After the failed calls the unchecked item shows image 0 instead of the strip's 6.
    EXPECT_EQ(tree->StateImage(items[0]), 0);
}

TEST_F(CheckTreeTest, DeletingItemsDeletesTheirRecords) {
    Build(0);
    CCheckTreeInsert child;
    child.parent = items[0];
    child.text = "A1";
    child.data = 9;
    QTreeWidgetItem* a1 = tree->InsertItem(child, true);
    EXPECT_EQ(tree->GetItemData(a1), 9);
    tree->DeleteItem(items[0]);  // with its child; the sanitizers catch what stays behind
    // Only B and C are left. The first entry of the items vector now points to a deleted item and
    // must not be used.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    tree->DeleteAllItems();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

}  // namespace
