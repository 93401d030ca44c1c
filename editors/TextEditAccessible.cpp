/*
 * Presents a QsciScintilla text window to assistive technology, translating between the
 * component's byte positions and Qt's offsets. Once InstallFactory has run, Qt gets the interface
 * from the factory, and NotifyCaretMoved reports the caret through that same interface. Offsets
 * from callers go through PositionOf and positions going out through OffsetOf, both clamping to
 * the text. Requests for text at a boundary meet in TextAround, which takes lines from the
 * component and runs Qt's search on a LinesText copy for the rest.
 */
#include "editors/TextEditAccessible.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QPoint>
#include <QRect>
#include <algorithm>

#include "editors/TextEditWindow.h"

namespace {

using Base = QsciScintillaBase;

// A few lines of a text, for Qt's own search of word and sentence boundaries, which reads the whole text it
// is given.
class LinesText : public QAccessibleTextInterface {
  public:
    explicit LinesText(QString lines) : lines_(std::move(lines)) {}
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Qt's default boundary methods read the text through this and characterCount; the other
    // overrides only make the class concrete.
    QString text(int startOffset, int endOffset) const override {
        return lines_.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(lines_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        return {};
    }

  private:
    QString lines_;
};

QAccessibleInterface* TextEditAccessibleFactory(const QString&, QObject* object) {
    // Null for another object lets Qt ask the next factory, so other widgets keep their usual
    // interfaces. A new interface belongs to Qt, which deletes it.
    auto* window = dynamic_cast<CTextEditWindow*>(object);
    return window != nullptr ? new CTextEditAccessible(window) : nullptr;
}

}  // namespace

CTextEditAccessible::CTextEditAccessible(QsciScintilla* editor)
    : QAccessibleWidget(editor, QAccessible::EditableText) {}

// The static's initializer runs once, so repeated calls install a single factory.
void CTextEditAccessible::InstallFactory() {
    // Qt asks the factories installed last first.
    static const bool installed = (QAccessible::installFactory(&TextEditAccessibleFactory), true);
    (void)installed;
}

void CTextEditAccessible::NotifyCaretMoved(QsciScintilla* editor) {
    // Tested first because the query below may create the interface and cursorPosition sends
    // several messages to the component.
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(editor);
    auto* text = accessible != nullptr ? accessible->textInterface() : nullptr;
    if (text == nullptr) return;
    QAccessibleTextCursorEvent event(editor, text->cursorPosition());
    QAccessible::updateAccessibility(&event);
}

QsciScintilla* CTextEditAccessible::Editor() const {
    return static_cast<QsciScintilla*>(widget());
}

long CTextEditAccessible::Send(unsigned int message, unsigned long wParam, long lParam) const {
    return Editor()->SendScintilla(message, wParam, lParam);
}

void* CTextEditAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The text interface is a second base class at its own address, so the cast must come before
    // the conversion to void*; returning plain this would hand Qt a wrong pointer.
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CTextEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiLine = true;
    state.editable = !Editor()->isReadOnly();
    state.readOnly = Editor()->isReadOnly();
    state.selectableText = true;
    return state;
}

int CTextEditAccessible::OffsetOf(long position) const {
    // The index lives with the text (a window may come to show another text); made when first asked for.
    if ((Send(Base::SCI_GETLINECHARACTERINDEX) & Base::SC_LINECHARACTERINDEX_UTF16) == 0)
        Send(Base::SCI_ALLOCATELINECHARACTERINDEX, Base::SC_LINECHARACTERINDEX_UTF16);
    position = std::clamp(position, 0L, Send(Base::SCI_GETLENGTH));
    const long line = Send(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
    const long lineStart = Send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    return int(Send(Base::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                    Base::SC_LINECHARACTERINDEX_UTF16) +
               Send(Base::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), position));
}

long CTextEditAccessible::PositionOf(int offset) const {
    // Counting also makes the line index, through OffsetOf, which the index messages below need;
    // keep it ahead of them.
    const int count = characterCount();
    offset = std::clamp(offset, 0, count);
    if (offset == count) return Send(Base::SCI_GETLENGTH);
    const long line = Send(Base::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset),
                           Base::SC_LINECHARACTERINDEX_UTF16);
    const long lineOffset = Send(Base::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                                 Base::SC_LINECHARACTERINDEX_UTF16);
    return Send(
        Base::SCI_POSITIONRELATIVECODEUNITS,
        static_cast<unsigned long>(Send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line))),
        offset - lineOffset);
}

void CTextEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = OffsetOf(Send(Base::SCI_GETSELECTIONSTART));
    *endOffset = OffsetOf(Send(Base::SCI_GETSELECTIONEND));
}

int CTextEditAccessible::selectionCount() const {
    return Send(Base::SCI_GETSELECTIONSTART) != Send(Base::SCI_GETSELECTIONEND) ? 1 : 0;
}

// Only one selection is offered, so adding one replaces the current one.
void CTextEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void CTextEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        Send(Base::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(Send(Base::SCI_GETCURRENTPOS)));
}

// startOffset becomes the anchor and endOffset the caret, so an end before the start puts the
// caret in front. SCI_SETSEL gives negative positions a meaning of their own, which PositionOf
// keeps out by clamping: -1 becomes 0.
void CTextEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0)
        Send(Base::SCI_SETSEL, static_cast<unsigned long>(PositionOf(startOffset)), PositionOf(endOffset));
}

int CTextEditAccessible::cursorPosition() const {
    return OffsetOf(Send(Base::SCI_GETCURRENTPOS));
}

void CTextEditAccessible::setCursorPosition(int position) {
    Send(Base::SCI_GOTOPOS, static_cast<unsigned long>(PositionOf(position)));
}

QString CTextEditAccessible::text(QAccessible::Text kind) const {
    // The value of a text is its text, which assistive technology reads through the text interface.
    return kind == QAccessible::Value ? QString() : QAccessibleWidget::text(kind);
}

QString CTextEditAccessible::text(int startOffset, int endOffset) const {
    const long start = PositionOf(startOffset);
    const long end = PositionOf(endOffset);
    // Covers reversed ranges as well as empty ones, and ranges wholly past the end, whose two ends
    // clamp to the same position.
    if (end <= start) return {};
    // The component's bytes end in a NUL of its own.
    return QString::fromUtf8(Editor()->bytes(int(start), int(end)).left(end - start));
}

QString CTextEditAccessible::LineAround(int offset, int* lineStart) const {
    const long line = Send(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(PositionOf(offset)));
    const long start = Send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(std::max(line - 1, 0L)));
    const long end = line + 2 < Send(Base::SCI_GETLINECOUNT)
                         ? Send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 2))
                         : Send(Base::SCI_GETLENGTH);
    *lineStart = OffsetOf(start);
    return text(*lineStart, OffsetOf(end));
}

// Lines come from the component; Qt's own search finds the other boundaries in the lines around the offset.
QString CTextEditAccessible::TextAround(int offset, QAccessible::TextBoundaryType boundaryType, int step,
                                        int* startOffset, int* endOffset) const {
    // Both kinds mean a line of the text, not a wrapped row on the screen, and the text returned
    // includes the line break.
    if (boundaryType == QAccessible::LineBoundary || boundaryType == QAccessible::ParagraphBoundary) {
        const long line =
            Send(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(PositionOf(offset))) + step;
        const long lines = Send(Base::SCI_GETLINECOUNT);
        // Stepping above the first line or below the last gives empty text and an empty range at
        // the offset.
        if (line < 0 || line >= lines) {
            *startOffset = *endOffset = std::clamp(offset, 0, characterCount());
            return {};
        }
        *startOffset = OffsetOf(Send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
        *endOffset = line + 1 < lines
                         ? OffsetOf(Send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1)))
                         : characterCount();
        return text(*startOffset, *endOffset);
    }
    int start = 0;
    const LinesText lines(LineAround(offset, &start));
    // Qt's search never ends at the end of the text: the end asks about the last character.
    if (lines.characterCount() == 0) {
        *startOffset = *endOffset = start;
        return {};
    }
    // If the lines start at offset 100 and hold 30 units, offset 130 gives 30, which is clamped to
    // 29.
    const int local = std::clamp(offset - start, 0, lines.characterCount() - 1);
    const QString found = step < 0   ? lines.textBeforeOffset(local, boundaryType, startOffset, endOffset)
                          : step > 0 ? lines.textAfterOffset(local, boundaryType, startOffset, endOffset)
                                     : lines.textAtOffset(local, boundaryType, startOffset, endOffset);
    // Turns the range back into offsets of the whole text: 5 to 9 in lines starting at 100 becomes
    // 105 to 109. A negative offset is no place in the text and must stay negative.
    if (*startOffset >= 0) *startOffset += start;
    if (*endOffset >= 0) *endOffset += start;
    return found;
}

QString CTextEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
    // Without a boundary the nearby lines are not enough, so Qt's default works on the whole text,
    // read through text and characterCount.
    if (boundaryType == QAccessible::NoBoundary)
        return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
    return TextAround(offset, boundaryType, -1, startOffset, endOffset);
}

QString CTextEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary)
        return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
    return TextAround(offset, boundaryType, 1, startOffset, endOffset);
}

QString CTextEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
    if (boundaryType == QAccessible::NoBoundary)
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    return TextAround(offset, boundaryType, 0, startOffset, endOffset);
}

int CTextEditAccessible::characterCount() const {
    return OffsetOf(Send(Base::SCI_GETLENGTH));
}

QRect CTextEditAccessible::characterRect(int offset) const {
    const long position = PositionOf(offset);
    const long next = Send(Base::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
    const int x = int(Send(Base::SCI_POINTXFROMPOSITION, 0, position));
    const int y = int(Send(Base::SCI_POINTYFROMPOSITION, 0, position));
    // At the end of the text SCI_POSITIONAFTER does not advance, so the width is 0. If the next
    // position starts a new row, its x can be smaller; the negative difference becomes 0 below.
    const int width = next > position ? int(Send(Base::SCI_POINTXFROMPOSITION, 0, next)) - x : 0;
    const int height = int(
        Send(Base::SCI_TEXTHEIGHT, static_cast<unsigned long>(Send(Base::SCI_LINEFROMPOSITION, position))));
    return {Editor()->viewport()->mapToGlobal(QPoint(x, y)), QSize(std::max(width, 0), height)};
}

int CTextEditAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = Editor()->viewport()->mapFromGlobal(point);
    const long position =
        Send(Base::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(local.x()), local.y());
    // The close form answers -1 for a point away from the text. That must be passed on here, since
    // OffsetOf would clamp it to 0, a real offset.
    return position < 0 ? -1 : OffsetOf(position);
}

void CTextEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // SCI_SCROLLRANGE favours its second position when the range does not fit in the window, so
    // the start is passed last.
    Send(Base::SCI_SCROLLRANGE, static_cast<unsigned long>(PositionOf(endIndex)), PositionOf(startIndex));
}

QString CTextEditAccessible::attributes(int, int* startOffset, int* endOffset) const {
    // No attributes: the text's styles are its colouring, which says nothing a listener needs.
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}
