/*
 * Carries drags between windows and draws their visual feedback. The Send functions find the
 * window under a viewport point and message it at once, while PostDrop queues the drop so that it
 * runs after the mouse handler has returned. Drag outlines, insertion marks and focus frames are
 * all painted by CDragOverlay, a child widget laid over a host; their owners create it on first
 * use and hide it by passing no rectangles.
 */
#include "controls/DragProtocol.h"

#include "browser/common/DataSourceDragList.h"
#include "controls/resources/ControlIds.h"
#include "platform/MessageBox.h"
#include "shell/services/DataSourceBrowserServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace {

// Offset of each further copy of the drag feedback.
const QPoint kCopyOffset(3, -3);

}  // namespace

// Each coordinate keeps its low 16 bits, and the unsigned step stops a negative x from spilling
// into y: (-5, 300) becomes 0x012CFFFB. Only values from -32768 to 32767 survive the round trip.
LPARAM PackScreenPoint(const QPoint& screenPoint) {
    const auto x = static_cast<uint32_t>(static_cast<uint16_t>(screenPoint.x()));
    const auto y = static_cast<uint32_t>(static_cast<uint16_t>(screenPoint.y()));
    return static_cast<LPARAM>(y << 16 | x);
}

// The casts to int16_t restore the sign, so 0xFFFB is read as -5 on a screen left of the primary
// one.
QPoint UnpackScreenPoint(LPARAM packed) {
    const auto bits = static_cast<uint32_t>(packed);
    return {static_cast<int16_t>(bits & 0xFFFF), static_cast<int16_t>(bits >> 16)};
}

// The widget found over a scroll area is its viewport; the area is returned in its place, since
// that is the control which handles the messages.
QWidget* WindowAtScreenPoint(const QPoint& screenPoint) {
    QWidget* window = QApplication::widgetAt(screenPoint);
    if (window == nullptr) return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(window->parentWidget());
    return area != nullptr && area->viewport() == window ? area : window;
}

void SendDragOver(const QWidget* viewport, const QPoint& point) {
    const QPoint screenPoint = viewport->mapToGlobal(point);
    if (QWidget* window = WindowAtScreenPoint(screenPoint))
        SendToParents(window, WM_DRAG_OVER_POINT, 0, PackScreenPoint(screenPoint));
}

void SendDragLeave(const QWidget* viewport, const QPoint& point) {
    if (QWidget* window = WindowAtScreenPoint(viewport->mapToGlobal(point)))
        SendToParents(window, WM_DRAG_LEAVE, 0, 0);
}

// Goes to the one window under the pointer, unlike the other two, because its answer tells the
// source whether that window scrolled.
bool SendDragScroll(const QWidget* viewport, const QPoint& point) {
    const QPoint screenPoint = viewport->mapToGlobal(point);
    QWidget* window = WindowAtScreenPoint(screenPoint);
    if (window == nullptr) return false;
    return SendWindowMessage(window, WM_DRAG_AUTOSCROLL, 0, PackScreenPoint(screenPoint)) != 0;
}

// Offers the drop to the target and then to each parent up to the main window. The windows are
// held by QPointer, so one deleted before its turn is skipped. Handlers get a bare address that is
// valid only while the queued step runs, so they must not keep it.
void PostDrop(QWidget* target, uint32_t message, std::shared_ptr<void> payload) {
    if (target == nullptr) return;
    QList<QPointer<QWidget>> chain;
    for (QWidget* window = target; window != nullptr; window = window->parentWidget()) {
        chain << window;
        if (window == MainWindow()) break;
    }
    // One queued step holds the payload for every window's handler: a question one of them asks runs the
    // event loop, and nothing it runs can free what a handler still reads.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [chain, message, payload] {
            const auto address = reinterpret_cast<LPARAM>(payload.get());
            for (const QPointer<QWidget>& window : chain)
                if (window != nullptr) SendWindowMessage(window, message, 0, address);
        },
        Qt::QueuedConnection);
}

// The conversion to shared_ptr<void> keeps the deleter of the real type, so the list is destroyed
// properly although PostDrop does not know it.
void PostColumnsDrop(QWidget* target, std::unique_ptr<CDataSourceDragList> payload, uint32_t message) {
    PostDrop(target, message, std::move(payload));
}

// Keeps a list to one data source. An empty name takes that of the first drop; later drops must
// match it without regard to case, so "SALES" fits "Sales" and the stored spelling stays. On a
// mismatch the user is told and the name is unchanged. A null source passes without a check.
bool CheckDropDataSource(QWidget* list, QString& name, const CDSPref* source) {
    if (source == nullptr) return true;
    const QString dropped = source->GetName();
    if (!name.isEmpty() && name.compare(dropped, Qt::CaseInsensitive) != 0) {
        NoticeFor(list, ControlIds::IDS_DIFFERENT_DATA_SOURCES, MB_ICONSTOP, {name, dropped});
        return false;
    }
    if (name.isEmpty()) name = dropped;
    if (IDataSourceBrowser* browser = GetDataSourceBrowser()) {
        const CDSPref copy = CDSPref().Assign(*source);
        browser->SelectDataSource(copy);
    }
    return true;
}

// ---- CDragOverlay ----

CDragOverlay::CDragOverlay(QWidget* host, bool solid) : QWidget(host), solid_(solid) {
    // Without this the overlay itself would be found under the pointer, and WindowAtScreenPoint
    // would miss the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void CDragOverlay::ShowRects(const QList<QRect>& rects) {
    rects_ = rects;
    if (rects_.isEmpty()) {
        hide();
        return;
    }
    // The geometry is taken anew each time, as the host may have been resized since.
    setGeometry(parentWidget()->rect());
    raise();
    show();
    update();
}

void CDragOverlay::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QPen pen(solid_ ? QColor(Qt::black) : palette().color(QPalette::WindowText));
    pen.setStyle(solid_ ? Qt::SolidLine : Qt::DotLine);
    painter.setPen(pen);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, hence the -1: a
    // mark of 100 by 2 covers exactly that.
    for (const QRect& rect : rects_) painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// ---- Focus frames ----

namespace {

constexpr char kFrameProperty[] = "vessaFocusFrame";
constexpr int kFrameDistance = 2;

// A control that has had no frame yet has no such property, which gives null here.
CDragOverlay* FrameOverlay(const QWidget* control) {
    return dynamic_cast<CDragOverlay*>(control->property(kFrameProperty).value<QObject*>());
}

}  // namespace

// The frame lies outside the control, so it is painted on the parent: a control at (10, 10) of 100
// by 20 gets a frame at (8, 8) of 104 by 24. The overlay is remembered in a property of the
// control and reused.
void DrawFrameOnParent(QWidget* control, bool keepInsideParent) {
    QWidget* parent = control->parentWidget();
    if (parent == nullptr) return;
    QRect frame =
        control->geometry().adjusted(-kFrameDistance, -kFrameDistance, kFrameDistance, kFrameDistance);
    if (keepInsideParent) frame &= parent->rect().adjusted(1, 1, -1, -1);
    CDragOverlay* overlay = FrameOverlay(control);
    if (overlay == nullptr) {
        overlay = new CDragOverlay(parent, true);
        control->setProperty(kFrameProperty, QVariant::fromValue<QObject*>(overlay));
    }
    // Two one-pixel outlines make the frame 2 pixels wide.
    overlay->ShowRects({frame, frame.adjusted(1, 1, -1, -1)});
}

void EraseFrameOnParent(QWidget* control) {
    if (CDragOverlay* overlay = FrameOverlay(control)) overlay->ShowRects({});
}

bool IsFrameDrawnOnParent(const QWidget* control) {
    const CDragOverlay* overlay = FrameOverlay(control);
    return overlay != nullptr && !overlay->Rects().isEmpty();
}

// ---- CInsertionMark ----

void CInsertionMark::Draw(QWidget* viewport, const QRect& mark) {
    mark_ = mark;
    if (mark.isEmpty()) {
        Erase();
        return;
    }
    if (overlay_ != nullptr && overlay_->parentWidget() != viewport) delete overlay_;
    if (overlay_ == nullptr) overlay_ = new CDragOverlay(viewport);
    // The second outline lies one pixel outside the first, so a mark 2 high at y 50 covers y 49 to
    // 52.
    overlay_->ShowRects({mark, mark.adjusted(0, -1, 0, 1)});
}

void CInsertionMark::Erase() {
    if (overlay_ != nullptr) overlay_->ShowRects({});
}

bool CInsertionMark::IsDrawn() const {
    // Visibility is asked relative to the parent, so the mark counts as drawn even while the
    // window is not shown.
    return overlay_ != nullptr && overlay_->isVisibleTo(overlay_->parentWidget());
}

// ---- CDragFocusRect ----

CDragFocusRect::CDragFocusRect() : QRect(0, 0, 40, 16) {}

CDragFocusRect::~CDragFocusRect() {
    // The overlay is a child of the host, which may outlive this object.
    delete overlay_;
}

void CDragFocusRect::Begin(const QPoint& point, QWidget* owner) {
    referencePoint = point;
    owner_ = owner;
    Draw();
}

// The rectangle moves by the pointer's step, not to the pointer: from (10, 10) to (15, 12) it
// shifts by (5, 2).
void CDragFocusRect::MoveTo(const QPoint& point) {
    translate(point - referencePoint);
    referencePoint = point;
    Draw();
}

void CDragFocusRect::End() {
    Erase();
    // Without an owner there is no host, so a later Draw does nothing until the next Begin.
    owner_ = nullptr;
}

// Child widgets are clipped to their parent, so the host decides how far the outline can travel:
// across the window when wide is set, otherwise within the owner's parent.
QWidget* CDragFocusRect::Host() const {
    if (owner_ == nullptr) return nullptr;
    if (wide != 0) return MainWindow() != nullptr ? MainWindow() : owner_->window();
    return owner_->parentWidget() != nullptr ? owner_->parentWidget() : owner_.data();
}

void CDragFocusRect::Draw() {
    QWidget* host = Host();
    if (host == nullptr) return;
    if (overlay_ != nullptr && overlay_->parentWidget() != host) delete overlay_;
    if (overlay_ == nullptr) overlay_ = new CDragOverlay(host);
    const QRect first(host->mapFromGlobal(owner_->mapToGlobal(topLeft())), size());
    QList<QRect> rects;
    // Three copies lie at offsets (0, 0), (3, -3) and (6, -6), like a stack of rows.
    for (int copy = 0; copy < std::clamp(copies, 1, 3); ++copy) rects << first.translated(kCopyOffset * copy);
    overlay_->ShowRects(rects);
}

void CDragFocusRect::Erase() {
    if (overlay_ != nullptr) overlay_->ShowRects({});
}

bool CDragFocusRect::IsDrawn() const {
    return overlay_ != nullptr && overlay_->isVisibleTo(overlay_->parentWidget());
}
