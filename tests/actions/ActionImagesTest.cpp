/*
 * Checks the pictures of the actions window: the node images and small icons, the delegate that
 * paints the tree's cells, and the calls by which editors change a node's image. Images are
 * compared pixel by pixel with one another, not with stored pictures. The painting tests put
 * values into a one-row model, let the delegate paint a cell into an image and examine areas of
 * it. The last tests use a real window and read the image indexes from the node's data roles.
 */
#include "ActionTestSupport.h"

#include "actions/ActionImages.h"
#include "actions/ActionTreeCtrl.h"
#include "actions/ActionTreeDelegate.h"
#include "actions/ActionTypes.h"
#include "model/FourCC.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <string>
#include <set>

using namespace ActionImageIds;

namespace {

// Brings pixmaps into one pixel format, so that a comparison of two images depends on their size
// and pixels alone.
QImage ImageOf(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST(ActionImagesTest, EveryNodeImageIsDrawnAtItsSize) {
    for (int32_t index = 0; index < kNodeImageCount; ++index) {
        const QImage image = ImageOf(NodeImage(index));
        EXPECT_EQ(image.size(), kNodeImageSize) << index;
        EXPECT_NE(image, QImage(kNodeImageSize, QImage::Format_ARGB32)) << index;
    }
}

TEST(ActionImagesTest, EachTypeAndVariantHasAnImageOfItsOwn) {
    // The file, the 24 types and the End Transaction and File variants all look different.
    std::set<int32_t> indexes{0, 1, 16, 18, 26, 28, 30};
    // Adds the image of every action type to the variants listed above. The set drops an index
    // that occurs twice, which would otherwise be compared with itself and fail.
    for (int32_t type = kFirstActionType; type <= kLastActionType; ++type)
        indexes.insert(ActionTypeImage(type));
    std::vector<QImage> images;
    // Images are gathered in the set's ascending order, so position i in the vector matches the
    // i-th index of the set; the failure message relies on this.
    for (int32_t index : indexes) images.push_back(ImageOf(NodeImage(index)));
    for (size_t i = 0; i < images.size(); ++i) {
        // Starting at i + 1 compares each pair once and no image with itself.
        for (size_t j = i + 1; j < images.size(); ++j) {
            EXPECT_NE(images[i], images[j])
                << *std::next(indexes.begin(), long(i)) << " and " << *std::next(indexes.begin(), long(j));
        }
    }
}

TEST(ActionImagesTest, AnIndexOutsideTheListGivesTheFirstImage) {
    const QImage first = ImageOf(NodeImage(0));
    // Valid indexes run from 0 to kNodeImageCount - 1, so the count itself is the first one too
    // high and -1 the first one too low.
    EXPECT_EQ(ImageOf(NodeImage(kNodeImageCount)), first);
    EXPECT_EQ(ImageOf(NodeImage(-1)), first);
    // The last valid index must still give its own image, which catches a limit set one too low.
    EXPECT_NE(ImageOf(NodeImage(kNodeImageCount - 1)), first);
}

TEST(ActionImagesTest, AttributeAndDataSourceIconsAreDistinct) {
    const ResourceId ids[] = {IDB_RESULTS_HTML, IDB_NO_RESULTS_HTML, IDB_ERROR_HTML,     IDB_PUSH,
                              IDB_DATA_SOURCE,  IDB_OCI_DATA_SOURCE, IDB_DAL_DATA_SOURCE};
    std::vector<QImage> images;
    for (ResourceId id : ids) {
        images.push_back(ImageOf(ActionIcon(id)));
        EXPECT_EQ(images.back().size(), QSize(kSmallIconSize, kSmallIconSize)) << id;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        for (size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << ids[i] << ids[j];
    }
    // An id without an icon gives a null pixmap, unlike a node index outside the list, which falls
    // back to the first image.
    EXPECT_TRUE(ActionIcon(389).isNull());
}

TEST(ActionImagesTest, DataSourceIconFollowsTheKind) {
    EXPECT_EQ(DataSourceIconId(FourCC("dal ")), IDB_DAL_DATA_SOURCE);
    EXPECT_EQ(DataSourceIconId(FourCC("oci ")), IDB_OCI_DATA_SOURCE);
    EXPECT_EQ(DataSourceIconId(FourCC("odbc")), IDB_DATA_SOURCE);
    // A kind of 0 names no data source type and gets the general icon, the same as "odbc".
    EXPECT_EQ(DataSourceIconId(0), IDB_DATA_SOURCE);
}

// ---- Painting of the tree's cells ----

namespace {

// The size is set in pixels, so text widths do not change with the screen's resolution.
QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// One row of the tree's four columns in a plain model, painted cell by cell.
class TreeCellPainting : public ::testing::Test {
  protected:
    void SetUp() override { model.setColumnCount(CActionTreeCtrl::kColumnCount); }

    // The first call adds the only row, with an item for each of the four columns; later calls
    // write into that row, so a test can fill several cells or roles.
    QModelIndex Cell(int column, const QVariant& text, int role = Qt::DisplayRole) {
        if (model.rowCount() == 0)
            model.appendRow(QList<QStandardItem*>{new QStandardItem, new QStandardItem, new QStandardItem,
                                                  new QStandardItem});
        const QModelIndex index = model.index(0, column);
        model.setData(index, text, role);
        return index;
    }

    // Paints without a view, so the option has to carry what a view would fill in: rectangle,
    // state, font and the metrics of that same font. The white ground is the same for each call,
    // which makes two results comparable.
    QImage Paint(const QModelIndex& index, int width, QStyle::State state = QStyle::State_Enabled) {
        QImage image(width, kRowHeight, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, kRowHeight);
        option.state = state;
        option.font = TestFont();
        option.fontMetrics = QFontMetrics(option.font);
        delegate.paint(&painter, option, index);
        // The painter has to let go of the image before the image is returned.
        painter.end();
        return image;
    }

    static constexpr int kRowHeight = 20;
    QStandardItemModel model;
    CActionTreeDelegate delegate;
};

// Blank means one colour throughout, whichever it is: each pixel is compared with the top left
// one. The area has to lie inside the image; its bottom() and right() are the last row and column
// within it.
bool IsBlank(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != image.pixel(area.topLeft())) return false;
        }
    }
    return true;
}

TEST(FitTextWithEllipsisTest, ShortensOnlyTextsWiderThanTheAllowance) {
    const QFontMetrics metrics(TestFont());
    const QString text = QStringLiteral("A comment of some length");
    const int textWidth = metrics.horizontalAdvance(text);
    // The allowance is the width plus three tenths of it: 100 pixels allow 130.
    EXPECT_EQ(FitTextWithEllipsis(text, metrics, 1000), text);
    // Just wide enough: a text of 130 pixels gives 130 * 10 / 13 + 1 = 101, which allows 101 + 30
    // = 131. One step below the limit, 99 allows 99 + 29 = 128, and the text is cut in the loop
    // that follows.
    EXPECT_EQ(FitTextWithEllipsis(text, metrics, textWidth * 10 / 13 + 1), text);
    for (int width : {textWidth * 10 / 13 - 1, 60, 20}) {
        const QString fitted = FitTextWithEllipsis(text, metrics, width);
        // Takes off the three dots to get at the part of the text that was kept.
        const QString kept = fitted.chopped(3);
        EXPECT_TRUE(fitted.endsWith(QStringLiteral("..."))) << width;
        EXPECT_TRUE(text.startsWith(kept)) << width;
        EXPECT_LE(metrics.horizontalAdvance(fitted), width + width * 3 / 10) << width;
        // No longer prefix would have fitted.
        EXPECT_GT(metrics.horizontalAdvance(text.left(kept.size() + 1) + "..."), width + width * 3 / 10)
            << width;
    }
    // With no room at all the dots remain, although they are wider than the allowance; an empty
    // text stays empty and gets no dots.
    EXPECT_EQ(FitTextWithEllipsis(text, metrics, 0), QStringLiteral("..."));
    EXPECT_EQ(FitTextWithEllipsis(QString(), metrics, 0), QString());
}

// A long comment, or one of characters outside the basic plane, keeps the longest prefix that fits with
// "..." after it, and never half of a surrogate pair.
TEST(FitTextWithEllipsisTest, KeepsTheLongestPrefixOfWholeCharactersOfALongText) {
    const QFontMetrics metrics(TestFont());
    // The first text is 28 * 600 = 16800 characters long. The second repeats three characters that
    // need two UTF-16 units and one that needs a single unit, 7 units each time, so a cut at a
    // fixed step would soon split a pair.
    const QString texts[] = {QStringLiteral("A comment, word after word; ").repeated(600),
                             QStringLiteral("\U0001D400\U0001D401x\U0001D402").repeated(40)};
    for (const QString& text : texts) {
        for (int width : {4, 30, 61, 200}) {
            SCOPED_TRACE(text.left(12).toStdString() + " in " + std::to_string(width));
            // Whole-number arithmetic, as the expected limit: a width of 61 allows 61 + 18 = 79
            // pixels and a width of 4 allows 5.
            const int allowance = width + width * 3 / 10;
            const QString fitted = FitTextWithEllipsis(text, metrics, width);
            ASSERT_TRUE(fitted.endsWith(QStringLiteral("...")));
            const QString kept = fitted.chopped(3);
            EXPECT_TRUE(text.startsWith(kept));
            EXPECT_TRUE(kept.isEmpty() || !kept.back().isHighSurrogate());
            // When nothing of the text was kept, the dots alone may be wider than the allowance,
            // so the limit is checked only for a prefix that is not empty.
            EXPECT_TRUE(kept.isEmpty() || metrics.horizontalAdvance(fitted) <= allowance);
            // The next longer candidate has to end on a whole character: two units further when a
            // surrogate pair follows, otherwise one.
            const qsizetype next = kept.size() + (text[kept.size()].isHighSurrogate() ? 2 : 1);
            EXPECT_GT(metrics.horizontalAdvance(text.left(next) + "..."), allowance);
        }
    }
}

TEST(ActionTreePaintingTest, LabelIsTheTextUpToTheFirstLineFeed) {
    EXPECT_EQ(FirstLine(QStringLiteral("Search\nsecond line")), QStringLiteral("Search"));
    EXPECT_EQ(FirstLine(QStringLiteral("Search")), QStringLiteral("Search"));
    // A line feed at the very start leaves an empty label; the second line does not move up.
    EXPECT_EQ(FirstLine(QStringLiteral("\nSearch")), QString());
}

TEST(ActionTreePaintingTest, IconShowsWhenAColumnOfItLiesInTheCellAndAllOfItAboveTheBottom) {
    const QRect cell(100, 0, 40, 18);  // columns 100 to 139
    // Slots are 16 pixels wide and counted from the cell's left edge. An icon with its top at 84
    // covers the rows 84 to 99 and fits above a bottom of 100; from 85 its last row would be 100.
    const struct {
        int slot, top, bottom;
        bool fits;
    } cases[] = {
        {0, 1, 100, true},  {2, 1, 100, true},    // slot 2 starts at 132: partly in the cell
        {3, 1, 100, false},                       // slot 3 starts at 148, right of the cell
        {0, 84, 100, true}, {0, 85, 100, false},  // its last row must lie above the client bottom
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IconFits(cell, c.slot, c.top, c.bottom), c.fits) << c.slot << " " << c.top;
    }
}

TEST_F(TreeCellPainting, ImageOutsideTheListPaintsTheFirstImage) {
    const QModelIndex label = Cell(CActionTreeCtrl::kActionColumn, QStringLiteral("Search"));
    model.setData(label, 0, CActionTreeCtrl::kImageRole);
    const QImage first = Paint(label, 200);
    model.setData(label, kNodeImageCount, CActionTreeCtrl::kImageRole);
    EXPECT_EQ(Paint(label, 200), first);
    // An index inside the list has to change the picture; otherwise the equality above would also
    // hold for a delegate that ignores the role.
    model.setData(label, 2, CActionTreeCtrl::kImageRole);
    EXPECT_NE(Paint(label, 200), first);
}

TEST_F(TreeCellPainting, SelectedNodePaintsItsSelectedImage) {
    const QModelIndex label = Cell(CActionTreeCtrl::kActionColumn, QString());
    model.setData(label, 0, CActionTreeCtrl::kImageRole);
    model.setData(label, 1, CActionTreeCtrl::kSelectedImageRole);
    // Only the image's area is compared, so a highlight in the rest of the cell cannot make the
    // two pictures differ.
    const QRect imageArea(1, 1, 16, 18);
    const QImage selected = Paint(label, 100, QStyle::State_Enabled | QStyle::State_Selected);
    const QImage plain = Paint(label, 100);
    EXPECT_NE(selected.copy(imageArea), plain.copy(imageArea));
}

TEST_F(TreeCellPainting, LabelWithLineFeedPaintsItsFirstLine) {
    const QModelIndex label = Cell(CActionTreeCtrl::kActionColumn, QStringLiteral("Welcome"));
    const QImage oneLine = Paint(label, 200);
    // Without a role setData writes the edit role, which QStandardItemModel keeps as the same
    // value as the display role, so this replaces the label.
    model.setData(label, QStringLiteral("Welcome\nto the shop"));
    EXPECT_EQ(Paint(label, 200), oneLine);
}

TEST_F(TreeCellPainting, LabelStopsShortOfTheNextColumnWithThreeDots) {
    const QModelIndex label =
        Cell(CActionTreeCtrl::kActionColumn, QStringLiteral("An_action_with_a_long_name"));
    const int width = 80;
    const QImage cut = Paint(label, width);
    // Nothing is painted in the last pixels before the next column but the end of the dots.
    const int dotsEnd = width - 6 - 8 + QFontMetrics(TestFont()).horizontalAdvance(QStringLiteral("..."));
    // With dots 12 pixels wide, dotsEnd is 80 - 6 - 8 + 12 = 78, and the one column left, 79, has
    // to be blank over the full height.
    EXPECT_TRUE(IsBlank(cut, QRect(dotsEnd + 1, 0, width - dotsEnd - 1, kRowHeight)));
    // The text is cut: a wider column shows more of it.
    EXPECT_NE(Paint(label, 300).copy(0, 0, width, kRowHeight), cut);
}

TEST_F(TreeCellPainting, AttributeIconsTakeTheSlotsOfTheirBits) {
    // The text is a number whose bits choose the icons: 5 is binary 101, so bits 0 and 2 are set
    // and the slots 1 and 3 stay empty. A width of 66 holds four slots of 16 pixels.
    const QModelIndex attributes = Cell(CActionTreeCtrl::kAttributesColumn, QStringLiteral("5"));
    const QImage image = Paint(attributes, 66);
    const auto slot = [](int index) { return QRect(index * 16, 0, 16, kRowHeight); };
    EXPECT_FALSE(IsBlank(image, slot(0)));  // Results HTML
    EXPECT_TRUE(IsBlank(image, slot(1)));
    EXPECT_FALSE(IsBlank(image, slot(2)));  // Error HTML
    EXPECT_TRUE(IsBlank(image, slot(3)));
    // Two filled slots are not enough; they must show different icons, not the same one twice.
    EXPECT_NE(image.copy(slot(0)), image.copy(slot(2)));
}

class ActionEditorImagesTest : public ActionsWindowFixture {
  protected:
    // Starts from the tree loaded as "empty", to which the test adds the nodes it needs itself.
    void SetUp() override {
        ActionsWindowFixture::SetUp();
        window.LoadTree("empty");
    }
    // Takes the new item out of its smart pointer and enters it in the window's item list before
    // the tree gets a node for it under the root.
    QTreeWidgetItem* AddNode(int32_t type) {
        CActionItem* item = window.Tree().NewActionItem(type, QStringLiteral("Action")).release();
        window.GetActionItemList().append(item);
        return window.Tree().InsertActionItem(item, window.Tree().RootNode());
    }
    // Reads the index stored on the node. Inside this fixture the name hides the function above
    // that turns a pixmap into an image.
    static int ImageOf(const QTreeWidgetItem* node) {
        return node->data(CActionTreeCtrl::kActionColumn, CActionTreeCtrl::kImageRole).toInt();
    }
};

TEST_F(ActionEditorImagesTest, EditorsChangeTheImageOfTheirNode) {
    CActionTreeCtrl& tree = window.Tree();
    QTreeWidgetItem* end = AddNode(7);
    // False gives image 18 and true gives 16; setting both in turn shows that the change works in
    // either direction.
    tree.SetEndTransactionImage(end, false);
    EXPECT_EQ(ImageOf(end), 18);
    tree.SetEndTransactionImage(end, true);
    EXPECT_EQ(ImageOf(end), 16);

    QTreeWidgetItem* file = AddNode(10);
    // The rows build on one another: 33075 is expected to leave the 30 set by the row before it,
    // so a different order would need other expected values.
    const struct {
        int32_t modeCode, image;
    } modes[] = {{422, 26}, {33074, 28}, {33076, 30}, {33075, 30}};  // an unknown code keeps the image
    for (const auto& mode : modes) {
        tree.SetFileActionImage(file, mode.modeCode);
        EXPECT_EQ(ImageOf(file), mode.image) << mode.modeCode;
    }

    QTreeWidgetItem* condition = AddNode(15);
    // The node was added as type 15; giving it the image of type 16 changes the picture, and the
    // type 0 that follows must not clear it.
    tree.SetTypeImage(condition, 16);
    EXPECT_EQ(ImageOf(condition), 42);
    tree.SetTypeImage(condition, 0);  // a type without image keeps the image
    EXPECT_EQ(ImageOf(condition), 42);
    // The image for the selected state has to follow as well, or the node would show its former
    // picture as soon as it is selected.
    EXPECT_EQ(condition->data(CActionTreeCtrl::kActionColumn, CActionTreeCtrl::kSelectedImageRole).toInt(),
              42);
}

}  // namespace
