/*
 * Drives a drag-and-drop list view by calling its mouse and drag handlers directly, then checks
 * the order it leaves behind. The fixture keeps two records of that order, the texts of the shown
 * items and the row objects behind rowList, and a move has to change both alike. The parent window
 * answers whether the document may be edited and counts the messages it receives. Later tests send
 * drag messages by hand or from a second list box, to pin down when the view scrolls, draws its
 * insertion mark or refuses.
 */
#include "controls/DragListCtrl.h"

#include "ControlsTestSupport.h"
#include "LayoutCheck.h"
#include "controls/DragandDropListBox.h"
#include "controls/resources/ControlIds.h"

#include <gtest/gtest.h>

#include <QHeaderView>

namespace {

// The name equals the text of the first cell, so the order of the objects can be compared with the
// order on screen.
class NamedRow : public CRowObject {
  public:
    explicit NamedRow(const QString& name) : name(name) {}
    QString name;
};

// More rows than a view 200 pixels high can show, which leaves the auto-scroll tests something to
// scroll.
constexpr int kRows = 30;

// Rows R0 to R29 of two columns in a short list view inside a window that answers the editable question.
class DragListCtrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        parent.resize(500, 400);
        view = new CDragListCtrl(&parent);
        view->setGeometry(10, 10, 240, 200);
        ASSERT_TRUE(view->InsertColumns({0, 0}, {80, 120}));
        for (int row = 0; row < kRows; ++row) {
            auto* named = new NamedRow(QString("R%1").arg(row));
            rows.append(named);
            // The third text has no column to go to. The second is 300 characters long, x for even
            // rows and y for odd ones, so a shortened cell would show after a move.
            view->AddRowTexts({named->name, QString(300, QChar('x' + row % 2)), "surplus"}, row);
        }
        // The view works on the fixture's own list through this pointer, which is why Names() sees
        // the new order after a drag.
        view->rowList = &rows;
        parent.show();
        QApplication::processEvents();
    }
    // The fixture owns the row objects; the view is a Qt child of parent and goes with it.
    void TearDown() override { qDeleteAll(rows); }

    QPoint Point(int row) { return view->RowRect(row).center(); }
    QStringList Texts() {
        QStringList texts;
        for (int row = 0; row < view->RowCount(); ++row) texts << view->topLevelItem(row)->text(0);
        return texts;
    }
    QStringList Names() {
        QStringList names;
        for (CRowObject* row : rows) names << static_cast<NamedRow*>(row)->name;
        return names;
    }
    // Replays one whole drag in viewport coordinates. The rows in selection are selected before
    // the press, so the press finds them already selected. The drag must begin even when the
    // document is read-only, so a refusal has to come later than OnBeginDrag.
    void Drag(int from, const QPoint& to) {
        view->clearSelection();
        for (int row : selection) view->topLevelItem(row)->setSelected(true);
        view->OnLButtonDown(Qt::NoModifier, Point(from));
        ASSERT_TRUE(view->OnBeginDrag(from, Point(from)));
        view->OnMouseMove(Qt::NoModifier, to);
        view->OnLButtonUp(Qt::NoModifier, to);
    }

    EditableParent parent;
    RowObjectList rows;
    CDragListCtrl* view = nullptr;
    QList<int> selection;
};

TEST_F(DragListCtrlTest, RowsTakeOneTextPerColumn) {
    EXPECT_EQ(view->ColumnCount(), 2);
    EXPECT_EQ(view->columnCount(), 2);
    EXPECT_EQ(view->topLevelItem(0)->text(2), QString()) << "surplus texts are ignored";
    // Title ids and widths must pair up and there must be at least one pair: two ids with one
    // width are refused, and so are two empty lists.
    EXPECT_FALSE(view->InsertColumns({1, 2}, {10}));
    EXPECT_FALSE(view->InsertColumns({}, {}));
}

TEST_F(DragListCtrlTest, MovedRowsKeepTheirOrderAndLoseTheirSelection) {
    selection = {1, 3};
    // The drop lands before the target as it stood before the move: without R1 and R3 the list
    // runs R0, R2, R4, R5, and the two go in before R5.
    Drag(1, Point(5));
    const QStringList expected{"R0", "R2", "R4", "R1", "R3", "R5"};
    EXPECT_EQ(Texts().mid(0, 6), expected);
    EXPECT_EQ(Names().mid(0, 6), expected);
    EXPECT_TRUE(view->selectedItems().isEmpty());
    // Index 3 now holds R1, whose long second cell must have come along.
    EXPECT_EQ(view->topLevelItem(3)->text(1).size(), 300) << "cells move whole";
    // Two rows moved, yet the parent hears each message once: they belong to the drop, not to the
    // single row.
    EXPECT_EQ(parent.Count(WM_FIX_CONJUNCTIONS), 1);
    EXPECT_EQ(parent.Count(WM_DOC_MODIFIED), 1);
}

TEST_F(DragListCtrlTest, ReleaseOverTheHeaderOrBelowTheLastRowMovesToTheEnd) {
    parent.resize(500, 1100);
    view->resize(240, 1000);  // every row visible, room below the last one
    QApplication::processEvents();
    const QPoint belowLast = view->RowRect(kRows - 1).bottomLeft() + QPoint(5, 20);
    // The viewport starts below the header, so a point over the header has a negative y.
    const QPoint overHeader(20, -view->header()->height() / 2);
    // The second pass starts from the order the first one left: R0 has gone to the end, so R1 is
    // now the first row and the one that moves.
    for (const QPoint& release : {belowLast, overHeader}) {
        selection = {0};
        const QString moved = Texts().first();
        Drag(0, release);
        EXPECT_EQ(Texts().last(), moved);
        EXPECT_EQ(Names().last(), moved);
    }
}

TEST_F(DragListCtrlTest, ReleaseOnTheDraggedRowOrInAReadOnlyDocumentMovesNothing) {
    const QStringList before = Texts();
    selection = {2};
    Drag(2, Point(2));
    // The same selection is dragged again, this time to a real target, so only the read-only
    // answer can stop it.
    parent.editable = false;
    Drag(2, Point(6));
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(parent.Count(WM_DOC_MODIFIED), 0);
}

TEST_F(DragListCtrlTest, AutoScrollAnswersOneOnlyWhenItScrolled) {
    // Two pixels above the lower edge lies the last row in view, the place where a drag makes the
    // list scroll.
    const int lastVisible = view->HitTest(QPoint(5, view->viewport()->height() - 2));
    ASSERT_GT(lastVisible, 0);
    const LPARAM point = PackScreenPoint(view->viewport()->mapToGlobal(Point(lastVisible)));
    // The mark has to be drawn first: the scroll message that follows finds it, scrolls one row
    // and erases it.
    SendToParents(view, WM_DRAG_OVER_POINT, 0, point);
    EXPECT_TRUE(view->IsInsertionMarkDrawn());
    const int top = view->TopIndex();
    EXPECT_EQ(SendWindowMessage(view, WM_DRAG_AUTOSCROLL, 0, point), 1);
    EXPECT_EQ(view->TopIndex(), top + 1);
    EXPECT_FALSE(view->IsInsertionMarkDrawn());
    // The point stays fixed on the screen while the rows move beneath it, so the row under it is
    // looked up again.
    const int row = view->HitTest(view->viewport()->mapFromGlobal(UnpackScreenPoint(point)));
    // The next message only draws the mark again; the one after scrolls.
    const bool stillLast =
        view->HitTest(view->RowRect(row).center() + QPoint(0, view->RowRect(row).height())) < 0;
    // One row height further down there must be no row, otherwise the point is no longer at the
    // edge and the alternation of answers 1, 0, 1 would not follow.
    ASSERT_TRUE(stillLast);
    EXPECT_EQ(SendWindowMessage(view, WM_DRAG_AUTOSCROLL, 0, point), 0);
    EXPECT_TRUE(view->IsInsertionMarkDrawn());
    EXPECT_EQ(SendWindowMessage(view, WM_DRAG_AUTOSCROLL, 0, point), 1);

    // Away from the edge even a second message in a row, which would scroll at the edge, answers
    // 0.
    const LPARAM middle = PackScreenPoint(view->viewport()->mapToGlobal(Point(view->TopIndex() + 3)));
    EXPECT_EQ(SendWindowMessage(view, WM_DRAG_AUTOSCROLL, 0, middle), 0);
    EXPECT_EQ(SendWindowMessage(view, WM_DRAG_AUTOSCROLL, 0, middle), 0);
}

TEST_F(DragListCtrlTest, SourceHidesItsFeedbackOnTheMoveOnWhichTheTargetScrolled) {
    auto* source = new CDragandDropListBox(&parent);
    source->setGeometry(260, 10, 200, 200);
    source->addItems({"a", "b", "c"});
    source->show();
    QApplication::processEvents();
    // The source receives mouse points in its own viewport coordinates even while the mouse is
    // over the view, so a row's centre goes through screen coordinates. It is computed at each
    // call and therefore follows scrolling.
    const auto toSource = [source, this](int row) {
        return source->viewport()->mapFromGlobal(view->viewport()->mapToGlobal(Point(row)));
    };
    const int lastVisible = view->HitTest(QPoint(5, view->viewport()->height() - 2));
    const QPoint press = source->visualItemRect(source->item(0)).center();
    source->OnLButtonDown(Qt::NoModifier, press);
    // This short move stays on the source, so the next one is the first to reach the view.
    source->OnMouseMove(Qt::NoModifier, press + QPoint(0, 2));
    source->OnMouseMove(Qt::NoModifier, toSource(lastVisible));  // enters the view: no scroll yet
    EXPECT_TRUE(view->IsInsertionMarkDrawn());
    EXPECT_TRUE(source->IsFeedbackDrawn());
    const int top = view->TopIndex();
    // One pixel sideways keeps the mouse on the same row but makes it a new move, the second at
    // the edge, and that one scrolls.
    source->OnMouseMove(Qt::NoModifier, toSource(lastVisible) + QPoint(1, 0));
    EXPECT_EQ(view->TopIndex(), top + 1);
    EXPECT_FALSE(source->IsFeedbackDrawn()) << "hidden on the move on which the view scrolled";
    source->OnMouseMove(Qt::NoModifier, toSource(view->TopIndex() + 3));
    EXPECT_TRUE(source->IsFeedbackDrawn());
    source->OnLButtonUp(Qt::NoModifier, toSource(view->TopIndex() + 3));
    EXPECT_FALSE(view->IsInsertionMarkDrawn());
    EXPECT_FALSE(source->IsFeedbackDrawn());
}

TEST_F(DragListCtrlTest, FocusFramesTheControlOnItsParent) {
    // Keyboard focus needs an active window, and activation may take some events to arrive, hence
    // the wait below.
    parent.activateWindow();
    view->setFocus();
    ASSERT_TRUE(WaitFor([this] { return view->hasFocus(); }));
    EXPECT_TRUE(IsFrameDrawnOnParent(view));
    view->clearFocus();
    EXPECT_FALSE(IsFrameDrawnOnParent(view));
}

// Column titles keep their room at every font, whether the columns are made at the font or the font
// changes while the list shows: widths given in pixels are a least width, never a cut.
TEST(DragListCtrlTitlesTest, NoTitleIsCutAtAnyFont) {
    const QList<uint32_t> titles = {ControlIds::IDS_COLUMN_INCLUDE_EMPTY, ControlIds::IDS_COLUMN_QUOTE_VALUE,
                                    ControlIds::IDS_COLUMN_OPERATOR};
    // Meant to be too narrow for the titles, so the columns have to widen by themselves.
    const QList<int> narrow = {40, 40, 40};
    auto showList = [&](QWidget& window) {
        window.resize(600, 200);
        auto* list = new CDragListCtrl(&window);
        list->setGeometry(10, 10, 580, 180);
        EXPECT_TRUE(list->InsertColumns(titles, narrow));
        window.show();
    };
    // Made once before the loop, this window lives through each font change, while madeAtFont is
    // built anew under the font of its pass.
    QWidget changedWhileShown;
    showList(changedWhileShown);
    for (const FontVariant& variant : kFontVariants) {
        SCOPED_TRACE(testing::Message() << variant);
        // Must exist before madeAtFont is filled, or that list would be made at the previous font.
        const ScaledApplicationFont font(variant);
        QWidget madeAtFont;
        showList(madeAtFont);
        EXPECT_EQ(ClippedControls(&madeAtFont), "");
        EXPECT_EQ(ClippedControls(&changedWhileShown), "");
    }
}

}  // namespace
