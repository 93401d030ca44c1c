#pragma once

// What assistive technology sees of a text window: an editable, multi-line text whose offsets count UTF-16
// units, as Qt's accessibility expects. Offsets and positions are converted through the component's index
// of where each line starts in those units, so that telling where the caret stands costs the same in a
// 10 MB page as in a short one; the component's own interface counts the characters from the start of the
// text after every key, whether anyone listens or not.

#include <QAccessibleWidget>
#include <QString>

class QsciScintilla;

class CTextEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit CTextEditAccessible(QsciScintilla* editor);

    // The interface of a text window (and of nothing else): installed once, ahead of the component's.
    static void InstallFactory();
    // Tells listeners where the caret stands, when anyone listens.
    static void NotifyCaretMoved(QsciScintilla* editor);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(QAccessible::Text kind) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The offset of a position of the component's text, and back.
    int OffsetOf(long position) const;
    long PositionOf(int offset) const;

  private:
    QsciScintilla* Editor() const;
    long Send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    // The text of the offset's line and the lines on each side of it, and the offset where it starts: where
    // the boundaries around the offset are looked for.
    QString LineAround(int offset, int* lineStart) const;
    // The text at the boundary around the offset (step 0), or the one before (-1) or after (1) it.
    QString TextAround(int offset, QAccessible::TextBoundaryType boundaryType, int step, int* startOffset,
                       int* endOffset) const;
};
