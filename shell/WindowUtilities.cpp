/*
 * Widget helpers that place dialog controls for the current application font, limit typing in line
 * edits without losing longer loaded text, and remember a folder in the registry. Font metrics are
 * measured anew on each request, and the font mode derived from them picks the margins, gaps and
 * offsets of the layout functions. Those functions read the present geometry of the anchor and
 * neighbour, so both must be placed and sized before the control that depends on them. A typing
 * limit lives in a property of the field, apart from its maximum length, and a watcher object
 * owned by the field reports cuts and brings a raised maximum back down to the limit.
 */
#include "shell/WindowUtilities.h"

#include "platform/DataExchange.h"
#include "platform/DialogControls.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Resources.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/ActionWindowInterface.h"

#include <algorithm>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QWidget>

using namespace ShellIds;

namespace {

QString LastDirectoryKey() {
    return LoadResourceString(IDS_REG_EDITOR_KEY) + QLatin1Char('\\') +
           LoadResourceString(IDS_REG_INITIAL_DIRECTORY);
}

// The dialog base units of the application font: the average width of the letters and the line height.
QSize DialogBaseUnits() {
    QFontMetrics metrics(QApplication::font());
    // The 52 letters divided by 26 give twice the average width, so adding 1 and halving rounds to
    // the nearest pixel: a total of 364 gives 14, then 7, while 390 gives 15, then 8.
    int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int Gap() {
    return IsLargeFontMode() ? 6 : 5;
}
int ExtraTop() {
    return IsLargeFontMode() ? 4 : 3;
}

// Right and bottom lie one past the last pixel, unlike QRect::right() and QRect::bottom(), so a
// size is a plain difference of two edges.
struct Edges {
    int left, top, right, bottom;
    explicit Edges(const QRect& rect)
        : left(rect.x()), top(rect.y()), right(rect.x() + rect.width()), bottom(rect.y() + rect.height()) {}
};

void MoveControl(QWidget* control, int left, int top, int right, int bottom) {
    control->setGeometry(left, top, right - left, bottom - top);
    control->update();
}

int Width(QWidget* control, int width) {
    return width ? width : control->width();
}
int Height(QWidget* control, int height) {
    return height ? height : control->height();
}
// The neighbour's current width is used, so a neighbour resized afterwards no longer fits the room
// left for it.
int NeighbourRoom(QWidget* neighbour) {
    return neighbour ? neighbour->width() + Gap() : 0;
}
int StretchMargin(int flags) {
    return WindowMargin() + ((flags & kLayoutDoubleMargin) ? WindowMargin() : 0);
}

}  // namespace

IActionWindow* FindParentActionWindow(QWidget* window) {
    for (QWidget* current = window; current; current = current->parentWidget())
        if (auto* actionWindow = dynamic_cast<IActionWindow*>(current)) return actionWindow;
    return nullptr;
}

// Replaces the override cursor in force instead of pushing another, so the restore calls of
// whoever set it still balance. Without an override nothing changes.
void SetArrowCursor() {
    if (QGuiApplication::overrideCursor()) QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);
}

int ParseInt(const QString& text, int32_t* number) {
    return ScanInt32(text, number);
}

namespace {

constexpr int kDefaultTypingLimit = 32767;
const char kTypingLimit[] = "vessaTypingLimit";

// The limit cannot be read from maxLength(), which is raised while a longer text is shown. A field
// never given a limit counts as having QLineEdit's default maximum.
int TypingLimitOf(const QLineEdit* field) {
    const QVariant limit = field->property(kTypingLimit);
    return limit.isValid() ? limit.toInt() : kDefaultTypingLimit;
}

// Tells the user when the field's limit cut what was typed or pasted into it. A single key pressed at the
// limit only beeps, as in any edit field.
class CutInputWatcher : public QObject {
  public:
    // The field is the parent, so the watcher is destroyed with it and the captured field pointer
    // stays valid in both connections.
    explicit CutInputWatcher(QLineEdit* field) : QObject(field) {
        setObjectName(QStringLiteral("CutInputWatcher"));
        field->installEventFilter(this);
        connect(field, &QLineEdit::inputRejected, this, [this, field] { SayCut(field->maxLength()); });
        connect(field, &QLineEdit::textChanged, this, [field] { RestoreLimit(field); });
    }

    // The field's input was cut to the limit.
    void SayCut(int limit) {
        // Relies on eventFilter having seen the key before the field handled it and rejected the
        // input.
        if (singleKey_) {
            QApplication::beep();
            return;
        }
        // After the edit the field is handling: a message box now would run inside it.
        QMetaObject::invokeMethod(
            this,
            [field = static_cast<QWidget*>(parent()), limit] {
                NoticeFor(
                    field,
                    QStringLiteral("The text was cut to the field's limit of %1 characters.").arg(limit),
                    MB_ICONWARNING);
            },
            Qt::QueuedConnection);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event) : nullptr;
        // Recomputed for each event, so input that comes without a key press, such as a drop or a
        // menu's paste, counts as more than a single key. Paste is excluded by name because its
        // shortcut may also carry a one-character text.
        singleKey_ = key != nullptr && !key->matches(QKeySequence::Paste) && key->text().size() == 1;
        return QObject::eventFilter(watched, event);
    }

  private:
    // A text shown whole beyond the limit may be edited but not grown; once within the limit, the limit
    // holds again.
    static void RestoreLimit(QLineEdit* field) {
        const int limit = TypingLimitOf(field);
        // With a limit of 10 and a loaded text of 15, the maximum stays 15 until the text is down
        // to 10 characters. Lowering it sooner would truncate the text.
        if (field->maxLength() <= limit || field->text().size() > limit) return;
        // Setting the maximum length can move the cursor, which would disturb the user in the
        // middle of an edit.
        const int cursor = field->cursorPosition();
        field->setMaxLength(limit);
        field->setCursorPosition(cursor);
    }

    bool singleKey_ = false;
};

// Keeps one watcher per field, so a cut is not reported twice. The class has no Q_OBJECT macro, so
// findChild tells it from other QObjects by its object name alone; no other direct child of the
// field may take that name.
CutInputWatcher* WatchCutInput(QLineEdit* field) {
    auto* watcher =
        field->findChild<CutInputWatcher*>(QStringLiteral("CutInputWatcher"), Qt::FindDirectChildrenOnly);
    return watcher != nullptr ? watcher : new CutInputWatcher(field);
}

}  // namespace

void LimitTyping(QLineEdit* field, int limit) {
    field->setProperty(kTypingLimit, limit);
    // A text already longer than the new limit keeps its full length here, since a smaller maximum
    // would truncate it.
    field->setMaxLength(std::max<int>(limit, int(field->text().size())));
    WatchCutInput(field);
}

// Covers the line edits that exist at the time of the call, at any depth; fields created later
// need a call of their own.
void SayWhenTypingIsCut(QWidget* window) {
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) WatchCutInput(field);
}

void WatchCutTyping(QLineEdit* field) {
    WatchCutInput(field);
}

// A watcher first created by this call has not seen the key press, so even a single key would
// bring up the message; WatchCutTyping has to come first.
void SayTypingWasCut(QLineEdit* field, int limit) {
    WatchCutInput(field)->SayCut(limit);
}

void ShowWholeText(QLineEdit* field, const QString& text) {
    WatchCutInput(field);
    // Must precede setText, which would cut the text to the old maximum. A shorter text brings the
    // maximum back to the typing limit.
    field->setMaxLength(std::max<int>(TypingLimitOf(field), int(text.size())));
    field->setText(text);
}

bool IsJapaneseUserLanguage() {
    return QLocale::system().language() == QLocale::Japanese;
}

bool IsLargeFontMode() {
    return DialogBaseUnits().width() > 8;
}

// Tests the height alone, so it can hold while IsLargeFontMode, which tests the width, does not.
bool IsExtraLargeFontMode() {
    return DialogBaseUnits().height() > 16;
}

int ScaledToFont(int pixels, Qt::Orientation along) {
    constexpr QSize kDrawnForUnits{7, 14};
    const QSize units = DialogBaseUnits();
    const double modeScale = IsLargeFontMode() ? 1.25 : 1.0;
    const double fontScale = along == Qt::Horizontal ? double(units.width()) / kDrawnForUnits.width()
                                                     : double(units.height()) / kDrawnForUnits.height();
    // The larger factor wins and the result is truncated; it is never below 1, so a small font
    // does not shrink a window. A width of 200 becomes 228 at 8 units (8/7) and 257 at 9 units
    // (9/7 exceeds 1.25). A height of 200 in large-font mode with a 16-pixel line becomes 250, as
    // 16/14 is less than 1.25.
    return int(pixels * std::max(modeScale, fontScale));
}

void GetLastDirectory(QString& folder) {
    // Cleared first, so that each failure below leaves the result empty.
    folder.clear();
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, LastDirectoryKey(), KEY_READ, &key) != ERROR_SUCCESS) return;
    QString stored;
    if (RegistryQueryString(key, LoadResourceString(IDS_REG_LAST_DIRECTORY), &stored) == ERROR_SUCCESS &&
        !stored.isEmpty() && QFileInfo(stored).isDir())
        folder = stored;
    RegistryCloseKey(key);
}

void SaveLastDirectory(const QString& path) {
    // Either separator may come last. For "C:\work\a.txt" it is at index 7, and the first 8
    // characters, "C:\work\", are kept. Without a separator the index is -1 and an empty folder is
    // stored, which GetLastDirectory treats as none.
    qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString folder = path.left(separator + 1);
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, LastDirectoryKey(), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    RegistrySetString(key, LoadResourceString(IDS_REG_LAST_DIRECTORY), folder);
    RegistryCloseKey(key);
}

// The control must share the frame's parent, because the frame's geometry is in that parent's
// coordinates. In normal mode a frame at (10, 20) of 200 by 100, with both stretch flags and no
// neighbour, puts the control's edges at 19, 37, 201 and 111. The double-margin flag has no effect
// here.
void LayoutInsideFrame(QWidget*, QWidget* frame, QWidget* control, QWidget* neighbour, int flags, int height,
                       int width) {
    Edges f(frame->geometry());
    int left = f.left + WindowMargin();
    int right = (flags & kLayoutStretchRight) ? f.right - WindowMargin() - NeighbourRoom(neighbour)
                                              : left + Width(control, width);
    int top = f.top + (IsLargeFontMode() ? 21 : 17) + ((flags & kLayoutAdjustVertical) ? 2 : 0) +
              ((flags & kLayoutExtraTop) ? ExtraTop() : 0);
    int bottom = (flags & kLayoutStretchBottom) ? f.bottom - WindowMargin() : top + Height(control, height);
    MoveControl(control, left, top, right, bottom);
}

void LayoutRightOf(QWidget* parent, QWidget* anchor, QWidget* control, QWidget* neighbour, int flags,
                   int height, int width) {
    Edges a(anchor->geometry()), p(parent->rect());
    int left = a.right + Gap();
    // In normal mode, a parent 400 wide with the double margin and a neighbour 75 wide gives 400 -
    // 18 - 80 = 302.
    int right = (flags & kLayoutStretchRight) ? p.right - StretchMargin(flags) - NeighbourRoom(neighbour)
                                              : left + Width(control, width);
    // The adjustment moves the control up here, but down in LayoutInsideFrame and LayoutBelow. A
    // bottom that is not stretched moves with it.
    int top = a.top - ((flags & kLayoutAdjustVertical) ? 2 : 0);
    int bottom =
        (flags & kLayoutStretchBottom) ? p.bottom - StretchMargin(flags) : top + Height(control, height);
    MoveControl(control, left, top, right, bottom);
}

void LayoutBelow(QWidget* parent, QWidget* anchor, QWidget* control, QWidget* neighbour, int flags,
                 int height, int width) {
    Edges a(anchor->geometry()), p(parent->rect());
    // The parent's left edge takes precedence over the indent when both flags are set.
    int left = (flags & kLayoutFromParentLeft) ? p.left
               : (flags & kLayoutIndent)       ? a.left + WindowMargin()
                                               : a.left;
    // Ending at the parent's edge takes precedence over stretching, and leaves neither a margin
    // nor room for the neighbour.
    int right = (flags & kLayoutToParentRight)  ? p.right
                : (flags & kLayoutStretchRight) ? p.right - StretchMargin(flags) - NeighbourRoom(neighbour)
                                                : left + Width(control, width);
    int top = a.bottom + Gap() + ((flags & kLayoutAdjustVertical) ? 2 : 0) +
              ((flags & kLayoutExtraTop) ? ExtraTop() : 0);
    int bottom =
        (flags & kLayoutStretchBottom) ? p.bottom - StretchMargin(flags) : top + Height(control, height);
    MoveControl(control, left, top, right, bottom);
}

namespace {

using Layout = void (*)(QWidget*, QWidget*, QWidget*, QWidget*, int, int, int);

// Height comes before width in this signature and in the layouts it calls; swapping them still
// compiles.
void LayoutById(Layout layout, QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags,
                int height, int width) {
    QWidget* anchor = FindControl(dialog, anchorId);
    QWidget* control = FindControl(dialog, controlId);
    // A missing neighbour is allowed and takes no room, but without the anchor or the control
    // nothing is moved.
    if (!anchor || !control) return;
    layout(dialog, anchor, control, FindControl(dialog, neighbourId), flags, height, width);
}

}  // namespace

QSize KeptSize(const QWidget* control) {
    // Takes the larger value in each direction separately, so a control wide enough but too low
    // grows only in height.
    return control->size().expandedTo(control->minimumSizeHint());
}

bool MoveDlgItem(QWidget* dialog, int controlId, int left, int top, std::optional<int> width,
                 std::optional<int> height) {
    QWidget* control = FindControl(dialog, controlId);
    // Here an absent size means keep, whereas 0 is refused; the layout functions above take 0 as
    // keep. A width computed as right minus left that comes out at -3 thus stops the move before
    // the geometry changes.
    if (!control || (width && *width <= 0) || (height && *height <= 0)) return false;
    const QSize kept = KeptSize(control);
    control->setGeometry(left, top, width.value_or(kept.width()), height.value_or(kept.height()));
    return true;
}

void LayoutInsideFrameById(QWidget* dialog, int frameId, int controlId, int neighbourId, int flags,
                           int height, int width) {
    LayoutById(LayoutInsideFrame, dialog, frameId, controlId, neighbourId, flags, height, width);
}

void LayoutRightOfById(QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags, int height,
                       int width) {
    LayoutById(LayoutRightOf, dialog, anchorId, controlId, neighbourId, flags, height, width);
}

void LayoutBelowById(QWidget* dialog, int anchorId, int controlId, int neighbourId, int flags, int height,
                     int width) {
    LayoutById(LayoutBelow, dialog, anchorId, controlId, neighbourId, flags, height, width);
}

int WindowMargin() {
    return IsLargeFontMode() ? 11 : 9;
}
