// The cell cursor and the in-place editing of CGridListCtrl.

#include "controls/GridListCtrl.h"

#include "shell/WindowUtilities.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

// Asks whether the editor was hidden explicitly, so it still counts as active when only a window
// around it is hidden. The current column decides which of the two editors is meant.
bool CGridListCtrl::IsEditorActive() const {
    if (currentColumn_ < 0) return false;
    if (IsComboColumn(currentColumn_)) return comboList_.IsCreated() && !comboList_.isHidden();
    return textEditor_.IsCreated() && !textEditor_.isHidden();
}

bool CGridListCtrl::IsComboFocused() const {
    const QWidget* focus = QApplication::focusWidget();
    return comboList_.IsCreated() && focus != nullptr && (focus == &comboList_ || comboList_.isAncestorOf(focus));
}

int CGridListCtrl::BeginCellEdit(int row, int column) {
    // Forgetting the last placement makes the next RepositionEditor compare against the editor's
    // real geometry.
    editorRect_ = QRect();
    if (row < 0 || column < 0 || row >= RowCount()) return 0;
    // Scrolling comes before the editor opens, because a vertical scroll ends an active edit. The
    // cell's rectangle is valid only after both scrolls.
    scrollToItem(topLevelItem(row));
    ScrollCellIntoView(&row, &column);
    QRect cell;
    if (!GetCellRect(&cell, row, column)) return 0;
    currentRow_ = row;
    currentColumn_ = column;
    // The limit and the column's preparation come before ShowInCell, which reads the choices and
    // the typing limit while it builds the box.
    SetCellTextLimit(column);
    if (IsComboColumn(column)) {
        PrepareColumnEditor(column);
        const bool shown = comboList_.ShowInCell(true, comboStyle_, cell, this);
        // Must follow ShowInCell, whose LoadChoices clears the list and would remove entries added
        // earlier. SetText comes last, since a list without an edit field looks the text up among
        // its items.
        FillCellChoices(row, column);
        if (shown && comboList_.IsCreated()) {
            comboList_.SetText(GetCellText(row, column));
            // A change of style deletes or creates the edit field, so the filter is installed for
            // each edit; installing it again on the same field does not double it.
            if (QLineEdit* field = comboList_.lineEdit()) field->installEventFilter(this);
            comboList_.setFocus();
        }
        return shown ? 1 : 0;
    }
    if (!textEditor_.IsCreated()) textEditor_.CreateInCell(viewport(), cell);
    textEditor_.SetAcceptedText(GetCellText(row, column));
    textEditor_.show();
    textEditor_.setFocus();
    textEditor_.selectAll();
    return 1;
}

// Stores the text if asked, before the editor goes, and hands the focus back to the grid. The
// current cell stays set, which MoveToNextEditableCell relies on to continue from there.
void CGridListCtrl::EndCellEdit(bool store) {
    editorRect_ = QRect();
    const bool haveCell = currentRow_ >= 0 && currentColumn_ >= 0;
    if (currentColumn_ >= 0 && IsComboColumn(currentColumn_)) {
        if (!comboList_.IsCreated() || comboList_.IsDialogOpen()) return;
        if (store && haveCell) SetCellText(currentRow_, currentColumn_, comboList_.ChosenText());
        comboList_.ShowInCell(false, comboStyle_, QRect(), this);
    } else {
        if (!textEditor_.IsCreated()) return;
        if (store && haveCell) SetCellText(currentRow_, currentColumn_, textEditor_.text());
        textEditor_.DestroyWindow();
    }
    setFocus();
    activateWindow();
}

bool CGridListCtrl::GetCellRect(QRect* rect, int row, int column) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return false;
    const QRect bounds = RowRect(row);
    const int left = header()->sectionViewportPosition(column);
    const int width = columnWidth(column);
    // Clips the cell to the visible width: with left 100, width 80 and a viewport of 150, right is
    // 149 and the rectangle ends at 148, or at 147 without large fonts.
    const int right = std::min(left + width, viewport()->width() - 1);
    *rect = QRect(QPoint(left, bounds.top()), QPoint(right - 1, bounds.bottom()));
    // drawRow compares this with the column's present width to notice that an open editor has to
    // move.
    editedColumnWidth_ = width;
    if (!IsLargeFontMode()) {
        rect->translate(0, -1);
        rect->setRight(rect->right() - 1);
    }
    return true;
}

void CGridListCtrl::ScrollCellIntoView(int* row, int* column) {
    if (*row < 0 || *row >= RowCount() || *column < 0 || *column >= ColumnCount()) return;
    const int left = header()->sectionViewportPosition(*column);
    const int right = left + columnWidth(*column);
    const int clientRight = viewport()->width();
    // A column starting beyond the right edge is scrolled until its end meets that edge: from 250
    // to 330 in a client of 200 moves by 130. One starting left of the view moves back to its
    // start, and one only cut off at the right stays.
    int distance = left < clientRight ? 0 : right - clientRight;
    if (left <= 0) distance = left;
    if (distance == 0) return;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + distance);
    PostWindowMessage(this, WM_REPOSITION_CELL_EDITOR);
}

bool CGridListCtrl::FindNextEditableCell(int* row, int* column, bool forward) {
    const int columns = ColumnCount();
    if (currentRow_ < 0 || currentRow_ >= RowCount() || currentColumn_ < 0 || currentColumn_ >= columns)
        return false;
    const int step = forward ? 1 : -1;
    const int end = RowCount() * columns;
    // Cells are numbered row by row, so a step crosses row ends: with 3 columns, row 2 column 2 is
    // 8, and 9 is row 3 column 0. The search stops at either end without wrapping, leaving the
    // cursor and the outputs alone.
    for (int index = currentRow_ * columns + currentColumn_ + step; index >= 0 && index < end; index += step) {
        const int r = index / columns;
        int c = index % columns;
        if (!IsCellEditable(c, r)) continue;
        if (r != currentRow_) {
            SetRowSelected(currentRow_, false);
            SetRowSelected(r, true);
        } else {
            RepaintRow(r);
        }
        currentRow_ = r;
        currentColumn_ = c;
        int shownRow = r;
        scrollToItem(topLevelItem(r));
        ScrollCellIntoView(&shownRow, &c);
        *row = r;
        *column = c;
        return true;
    }
    return false;
}

int CGridListCtrl::MoveToNextEditableCell(bool forward) {
    if (!IsEditorActive()) return 0;
    // Ending the edit first stores the text; if no editable cell follows, the grid is left without
    // an editor.
    EndCellEdit(true);
    int row = -1, column = -1;
    return FindNextEditableCell(&row, &column, forward) ? BeginCellEdit(row, column) : 0;
}

void CGridListCtrl::RepositionEditor() {
    QRect cell;
    if (!IsEditorActive() || !GetCellRect(&cell, currentRow_, currentColumn_) || cell == editorRect_) return;
    editorRect_ = cell;
    QWidget* editor = IsComboColumn(currentColumn_) ? static_cast<QWidget*>(&comboList_) : &textEditor_;
    if (editor->geometry() == cell) return;
    editor->setGeometry(cell);
    editor->raise();
    editor->setFocus();
}

// ---- the mouse and the keys ----

void CGridListCtrl::OnClick(QMouseEvent* event) {
    const bool wasOpen = IsEditorActive();
    if (wasOpen) {
        EndCellEdit(true);
    } else {
        currentColumn_ = -1;
    }
    const QPoint point = event->position().toPoint();
    lastClick_ = point;
    // This is the selection before the click takes effect, so a first click on a row only selects
    // it and a second one opens the cell. A click that closed an editor does not open another.
    const QList<int> selected = SelectedRows();
    if (selected.size() == 1) {
        currentRow_ = selected.first();
        currentColumn_ = ColumnFromPoint(point);
        if (HitTest(point) == currentRow_ && !wasOpen && IsCellEditable(currentColumn_, -1)) {
            RepaintRow(currentRow_);
            BeginCellEdit(currentRow_, currentColumn_);
            return;
        }
        // Without a current column drawRow highlights the whole selected row.
        currentColumn_ = -1;
    } else {
        currentRow_ = currentColumn_ = -1;
    }
    CDragListCtrl::mousePressEvent(event);
}

void CGridListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnClick(event);
        return;
    }
    CDragListCtrl::mousePressEvent(event);
}

bool CGridListCtrl::OnEditKey(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Ctrl+Tab is left to the surrounding window.
            if (event->modifiers() & Qt::ControlModifier) return false;
            if (IsEditorActive()) {
                const bool backwards = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
                MoveToNextEditableCell(!backwards);
                return true;
            }
            // Tab without an editor drops the cell cursor and then passes on as an ordinary key.
            currentColumn_ = -1;
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (IsEditorActive()) {
                EndCellEdit(true);
                return true;
            }
            if (currentColumn_ >= 0) {
                BeginCellEdit(currentRow_, currentColumn_);
                return true;
            }
            return false;
        case Qt::Key_Escape:
            // Unhandled without an editor, so Escape can still reach the window around the grid.
            if (!IsEditorActive()) return false;
            EndCellEdit(false);
            return true;
        default:
            return false;
    }
}

bool CGridListCtrl::eventFilter(QObject* watched, QEvent* event) {
    // The grid filters its own events as well as those of its editors, so these keys act the same
    // wherever the focus is.
    if (event->type() == QEvent::KeyPress && OnEditKey(static_cast<QKeyEvent*>(event))) return true;
    return CDragListCtrl::eventFilter(watched, event);
}
