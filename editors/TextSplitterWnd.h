#pragma once

// The client area of a text file's frame: panes in up to two rows and two columns, each a view of the same
// text. A row or column not yet there is an empty strip at the bottom or right edge; dragging its handle
// into the window splits the panes, and dragging a pane's edge until it vanishes joins them again. The
// columns of both rows move together.

#include <QList>
#include <QSplitter>
#include <functional>

class View;

class CTextSplitterWnd : public QSplitter {
  public:
    static constexpr int kMaxRows = 2;
    static constexpr int kMaxColumns = 2;

    // Makes a view attached to the document as a child of the given parent.
    using ViewMaker = std::function<View*(QWidget* parent)>;

    explicit CTextSplitterWnd(ViewMaker makeView, QWidget* parent = nullptr);

    // The first pane; null when no view could be made.
    View* CreateFirstPane();
    int RowCount() const { return int(rows_.size()); }
    int ColumnCount() const { return columns_; }
    View* Pane(int row, int column) const;

    // Adds the second row or column, each half of the space; nothing when it is there.
    void SplitRow();
    void SplitColumn();
    // Removes a row or column of panes; the last one stays.
    void DeleteRow(int row);
    void DeleteColumn(int column);

  private:
    QSplitter* AddRow();
    static QWidget* NewPlaceholder();
    // Replaces the row's edge strip by a pane; false when no view could be made.
    bool FillPlaceholder(QSplitter* row);
    void RemovePanes(const QList<View*>& going);
    void OnRowsMoved();
    void OnColumnsMoved(QSplitter* moved);
    void MatchColumns(const QList<int>& sizes);

    ViewMaker makeView_;
    QList<QSplitter*> rows_;
    int columns_ = 1;
};
