/*
 * Builds the pane grid from nested splitters: this vertical one holds the rows, and each row is a
 * horizontal splitter holding the views. While the second row or column is missing, an empty strip
 * takes its place at index 1. Finished drags arrive queued in OnRowsMoved and OnColumnsMoved,
 * which turn a strip given space into panes and a part shrunk to 0 into a deletion. MatchColumns
 * then gives all rows the same widths.
 */
#include "editors/TextSplitterWnd.h"

#include "platform/MdiChildFrame.h"
#include "platform/View.h"

namespace {

// An odd pixel goes to the second part: 101 gives 50 and 51.
QList<int> Halves(int length) {
    return {length / 2, length - length / 2};
}

// Sizes that give the first part everything: what the splitter keeps for a missing row or column.
QList<int> WholeToFirst(int length) {
    // A splitter without a size yet still yields 1 and 0, so the first part keeps the whole share.
    return {std::max(length, 1), 0};
}

}  // namespace

CTextSplitterWnd::CTextSplitterWnd(ViewMaker makeView, QWidget* parent)
    : QSplitter(Qt::Vertical, parent), makeView_(std::move(makeView)) {
    // Lets a drag shrink a part to 0, which the move handlers take as the request to delete it.
    setChildrenCollapsible(true);
    // Panes come and go after the handle has finished moving, never inside its own handling.
    connect(this, &QSplitter::splitterMoved, this, &CTextSplitterWnd::OnRowsMoved, Qt::QueuedConnection);
}

View* CTextSplitterWnd::CreateFirstPane() {
    if (!rows_.isEmpty() || AddRow() == nullptr) return nullptr;
    addWidget(NewPlaceholder());
    setSizes(WholeToFirst(height()));
    return Pane(0, 0);
}

View* CTextSplitterWnd::Pane(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_) return nullptr;
    // An index that holds a strip gives null through the cast.
    return dynamic_cast<View*>(rows_[row]->widget(column));
}

QWidget* CTextSplitterWnd::NewPlaceholder() {
    auto* strip = new QWidget;
    strip->setMinimumSize(0, 0);
    return strip;
}

QSplitter* CTextSplitterWnd::AddRow() {
    auto* row = new QSplitter(Qt::Horizontal);
    row->setChildrenCollapsible(true);
    for (int column = 0; column < columns_; ++column) {
        View* view = makeView_(row);
        if (view == nullptr) {
            // The views already made are children of the row and go with it.
            delete row;
            return nullptr;
        }
        row->addWidget(view);
    }
    if (columns_ < kMaxColumns) row->addWidget(NewPlaceholder());
    // Inserted before the strip, which moves from index 1 to index 2 when the second row is added.
    insertWidget(int(rows_.size()), row);
    rows_ << row;
    // A second row takes over the first one's widths, so that the columns line up from the start.
    row->setSizes(rows_.size() > 1 ? rows_.first()->sizes() : WholeToFirst(width()));
    connect(
        row, &QSplitter::splitterMoved, this, [this, row] { OnColumnsMoved(row); }, Qt::QueuedConnection);
    return row;
}

void CTextSplitterWnd::SplitRow() {
    if (rows_.size() >= kMaxRows || AddRow() == nullptr) return;
    // The strip, now behind both rows. It goes only once the new row exists, so a failed AddRow
    // leaves the layout as it was.
    delete widget(kMaxRows);
    setSizes(Halves(height()));
}

void CTextSplitterWnd::SplitColumn() {
    if (columns_ >= kMaxColumns) return;
    // All new views are made before any strip is deleted; if one fails, those made are deleted and
    // every row keeps its strip.
    QList<View*> made;
    for (QSplitter* row : rows_) {
        View* view = makeView_(row);
        if (view == nullptr) {
            qDeleteAll(made);
            return;
        }
        made << view;
    }
    for (qsizetype index = 0; index < rows_.size(); ++index) {
        delete rows_[index]->widget(1);
        rows_[index]->insertWidget(1, made[index]);
    }
    columns_ = kMaxColumns;
    MatchColumns(Halves(width()));
}

void CTextSplitterWnd::DeleteRow(int row) {
    if (rows_.size() <= 1 || row < 0 || row >= rows_.size()) return;
    QList<View*> going;
    for (int column = 0; column < columns_; ++column) going << Pane(row, column);
    // Must come before the row is deleted, since it moves the frame's active view off the panes
    // that go.
    RemovePanes(going);
    delete rows_.takeAt(row);
    addWidget(NewPlaceholder());
    setSizes(WholeToFirst(height()));
}

void CTextSplitterWnd::DeleteColumn(int column) {
    if (columns_ <= 1 || column < 0 || column >= columns_) return;
    QList<View*> going;
    for (int row = 0; row < rows_.size(); ++row) going << Pane(row, column);
    RemovePanes(going);
    for (QSplitter* row : rows_) row->addWidget(NewPlaceholder());
    // Lowered only after RemovePanes: when column 0 goes, the survivor is in column 1, which Pane
    // would refuse with a count of 1.
    columns_ = 1;
    MatchColumns(WholeToFirst(width()));
}

void CTextSplitterWnd::RemovePanes(const QList<View*>& going) {
    // The frame must never route commands to a view that is gone.
    MdiChildFrame* frame =
        going.isEmpty() || going.first() == nullptr ? nullptr : going.first()->ParentFrame();
    if (frame != nullptr && going.contains(frame->GetActiveView())) {
        // The first pane in row order that stays: when row 0 of two goes, it is the pane at row 1,
        // column 0.
        View* survivor = nullptr;
        for (int row = 0; row < rows_.size() && survivor == nullptr; ++row)
            for (int column = 0; column < columns_ && survivor == nullptr; ++column)
                if (!going.contains(Pane(row, column))) survivor = Pane(row, column);
        frame->SetActiveView(survivor);
    }
    qDeleteAll(going);
}

void CTextSplitterWnd::OnRowsMoved() {
    const QList<int> sized = sizes();
    if (rows_.size() < kMaxRows) {
        if (sized.value(1) <= 0 || AddRow() == nullptr) return;
        delete widget(kMaxRows);
        // Puts back the dragged heights: with 300 and 100, the new row gets the 100 the strip had.
        setSizes(sized);
        return;
    }
    // Returns after the first match, because DeleteRow changes the list being walked.
    for (int row = 0; row < rows_.size(); ++row)
        if (sized.value(row) == 0) return DeleteRow(row);
}

void CTextSplitterWnd::OnColumnsMoved(QSplitter* moved) {
    const QList<int> sized = moved->sizes();
    if (columns_ < kMaxColumns) {
        if (sized.value(1) > 0) {
            SplitColumn();
            // SplitColumn has set equal halves; this restores the widths the user dragged to, in
            // both rows.
            MatchColumns(sized);
        }
        return;
    }
    for (int column = 0; column < columns_; ++column)
        if (sized.value(column) == 0) return DeleteColumn(column);
    MatchColumns(sized);
}

void CTextSplitterWnd::MatchColumns(const QList<int>& sizes) {
    for (QSplitter* row : rows_)
        if (row->sizes() != sizes) row->setSizes(sizes);
}
