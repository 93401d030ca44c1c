#include "controls/EditCaret.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <cstdlib>

namespace {

// Walks from the first guess one step at a time towards the point until the caret lies within one step
// of it; stops at either end and where the walk would turn back, so it always ends.
template <typename CaretCoordinate>
int Approach(int guess, int last, int target, int step, CaretCoordinate caretAt) {
    int index = guess;
    int direction = 0;
    for (;;) {
        const int distance = target - caretAt(index);
        if (std::abs(distance) <= step) return index;
        const int next = distance <= 0 ? -1 : 1;
        if ((direction != 0 && next != direction) || index + next < 0 || index + next > last) return index;
        direction = next;
        index += next;
    }
}

}  // namespace

void SetEditCaretFromPoint(QPlainTextEdit* edit, const QPoint& point) {
    if (edit == nullptr) return;
    QTextDocument* document = edit->document();
    const QFontMetrics metrics = edit->fontMetrics();
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int charWidth = std::max(1, metrics.averageCharWidth());
    const int lastLine = document->blockCount() - 1;
    QTextCursor cursor(document);
    const auto caretRectAt = [&](const QTextBlock& block, int column) {
        cursor.setPosition(block.position() + column);
        return edit->cursorRect(cursor);
    };

    const int firstVisible = edit->cursorForPosition(QPoint(0, 0)).blockNumber();
    const int guessLine = std::min(firstVisible + std::max(0, point.y()) / lineHeight, lastLine);
    const int line = Approach(guessLine, lastLine, point.y(), lineHeight, [&](int index) {
        return caretRectAt(document->findBlockByNumber(index), 0).top();
    });

    const QTextBlock block = document->findBlockByNumber(line);
    const int length = block.length() - 1;  // without the block's end
    int guessColumn = length;
    if (length > 0) {
        const int underPoint = std::max(0, point.x()) / charWidth;
        guessColumn = underPoint < length ? underPoint : length - 1;
    }
    const auto caretX = [&](int index) { return caretRectAt(block, index).left(); };
    int column = Approach(guessColumn, length, point.x(), charWidth, caretX);
    // Characters narrower than the average: the walk may stop one short of the nearest one.
    for (int neighbour : {column - 1, column + 1}) {
        if (neighbour >= 0 && neighbour <= length &&
            std::abs(point.x() - caretX(neighbour)) < std::abs(point.x() - caretX(column)))
            column = neighbour;
    }
    cursor.setPosition(block.position() + column);
    edit->setTextCursor(cursor);
}
