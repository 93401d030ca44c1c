/*
 * Runs the main window: it keeps the menu bar and accelerators in step with the active document
 * frame, passes commands on, stores the layout and guards the close. Activations, from the area's
 * signal or from MDIActivate, meet in OnSubWindowActivated, which tells both frames and then has
 * OnUpdateFrameMenu rebuild the menus. LoadFrame must come first for the window to have a menu of
 * its own to fall back on. A close goes through closeEvent, CanClose and CloseAfterWrites, with
 * closing_ set while the questions run.
 */
#include "platform/MdiFrameWindow.h"

#include "platform/Bars.h"

#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/MdiChildFrame.h"
#include "platform/NestedLoop.h"
#include "platform/Registry.h"
#include "platform/WindowMessages.h"
#include "platform/resources/FrameworkIds.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {

// 2 added the floating bars that have been placed.
constexpr int kLayoutVersion = 2;
// Property that marks the actions FillWindowList added, so the next opening removes those and
// leaves the menu's own commands.
constexpr char kWindowListItem[] = "windowListItem";

// "ToolBar" and 120 give "ToolBar120". Qt matches saved bar positions by this object name, so
// another format would orphan the layouts already stored.
QString BarName(const char* kind, ResourceId id) {
    return QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(id);
}

}  // namespace

MdiFrameWindow* MainMdiFrame() {
    return dynamic_cast<MdiFrameWindow*>(MainWindow());
}

MdiFrameWindow::MdiFrameWindow() : area_(new QMdiArea(this)), commands_(new CommandActions(this)) {
    setCentralWidget(area_);
    commands_->SetRoot(this);
    connect(area_, &QMdiArea::subWindowActivated, this, [this] { OnSubWindowActivated(); });
    // The windowing convention: Ctrl+F4 closes the active document window, as its close button does.
    auto* closeChild = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    connect(closeChild, &QShortcut::activated, this, [this] {
        if (QMdiSubWindow* child = area_->activeSubWindow()) child->close();
    });
}

MdiFrameWindow::~MdiFrameWindow() {
    disconnect(area_, nullptr, this, nullptr);  // the area reports activations while it is torn down
    commands_->SetRoot(nullptr);
    // Cleared only while it still points here, so a main window set in the meantime is kept.
    if (MainWindow() == this) SetMainWindow(nullptr);
}

MdiChildFrame* MdiFrameWindow::ActiveChild() const {
    // currentSubWindow still answers while another top-level window is active, when
    // activeSubWindow may be null, so commands keep reaching the document. A child of another
    // class gives null.
    return dynamic_cast<MdiChildFrame*>(area_->currentSubWindow());
}

void MdiFrameWindow::MDIActivate(MdiChildFrame* frame) {
    if (frame && frame->isMinimized()) frame->showNormal();
    area_->setActiveSubWindow(frame);
    // Brings the menus up to date before returning, whether or not the area has signalled. If the
    // signal already did the work, this call finds the frame unchanged and stops.
    OnSubWindowActivated();
}

void MdiFrameWindow::MDICascade() {
    area_->cascadeSubWindows();
}

void MdiFrameWindow::OnSubWindowActivated() {
    MdiChildFrame* next = ActiveChild();
    // A frame being destroyed is no longer an MdiChildFrame: it gets no deactivation.
    auto* previous = dynamic_cast<MdiChildFrame*>(activeChild_.data());
    if (next == activeChild_) return;
    // Recorded before the handlers run, so an activation they cause is compared with the new frame
    // and not reported twice.
    activeChild_ = next;
    // A click activates the window with the focus already on the control clicked: the activation handlers
    // may not move it, or the click and what is typed next would go elsewhere.
    QPointer<QWidget> clicked = QApplication::focusWidget();
    // Focus outside the new frame is not worth keeping: the frame's handlers may then place it
    // freely.
    if (!next || !next->isAncestorOf(clicked)) clicked = nullptr;
    if (previous) previous->OnMDIActivate(false, next);
    if (next) next->OnMDIActivate(true, previous);
    // Focus goes back only if the control survived the handlers, they left this frame active, and
    // the focus really moved.
    if (clicked && ActiveChild() == next && QApplication::focusWidget() != clicked)
        clicked->setFocus(Qt::MouseFocusReason);
    OnUpdateFrameMenu();
}

bool MdiFrameWindow::LoadFrame(ResourceId id) {
    setWindowTitle(LoadResourceString(id));
    setWindowIcon(Resources::Instance().Icon(id));
    defaultAccelerators_ = id;
    const std::vector<MenuItem>* menu = Resources::Instance().Menu(id);
    // Without a menu the result is false, yet the title, icon and accelerator id are already taken
    // over.
    if (!menu) return false;
    // A copy, so edits through DefaultMenu() leave the resource alone; they show at the next
    // OnUpdateFrameMenu.
    defaultMenu_ = *menu;
    OnUpdateFrameMenu();
    return true;
}

void MdiFrameWindow::OnUpdateFrameMenu() {
    DocTemplate* docTemplate = ActiveChild() ? ActiveChild()->Template() : nullptr;
    bool useTemplate = docTemplate && docTemplate->HasSharedMenu();
    const std::vector<MenuItem>& items = useTemplate ? docTemplate->SharedMenu() : defaultMenu_;
    commands_->FillMenuBar(menuBar(), items);
    // Must follow FillMenuBar, since it looks up the menus among the bar's finished actions.
    AttachWindowList(items);
    // A template with a menu but no accelerator id (0) keeps the window's own accelerators.
    ResourceId accelerators =
        useTemplate && docTemplate->AcceleratorId() ? docTemplate->AcceleratorId() : defaultAccelerators_;
    commands_->ApplyAccelerators(accelerators, this);
}

void MdiFrameWindow::AttachWindowList(const std::vector<MenuItem>& items) {
    const QList<QAction*> titles = menuBar()->actions();
    // Pairs bar titles with menu items by position, so the bar must show the items in their order.
    // Only direct children are searched for Cascade, and the first menu that has it gets the list.
    for (qsizetype i = 0; i < qsizetype(items.size()) && i < titles.size(); ++i) {
        QMenu* menu = titles[i]->menu();
        const std::vector<MenuItem>& children = items[size_t(i)].children;
        const bool cascade = std::any_of(children.begin(), children.end(), [](const MenuItem& item) {
            return item.command == FrameworkIds::ID_WINDOW_CASCADE;
        });
        if (menu == nullptr || !cascade) continue;
        // Connected after the menu's own items are made, so the list follows them.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillWindowList(menu); });
        return;
    }
}

void MdiFrameWindow::FillWindowList(QMenu* menu) {
    // actions() returns a copy of the list, so deleting an action does not upset the loop.
    for (QAction* action : menu->actions()) {
        if (action->property(kWindowListItem).toBool()) delete action;
    }
    QList<QMdiSubWindow*> windows = area_->subWindowList();
    windows.removeIf([](const QMdiSubWindow* window) { return window->isHidden(); });
    if (windows.isEmpty()) return;
    // The separator is marked as well, or one more would pile up at each opening.
    menu->addSeparator()->setProperty(kWindowListItem, true);
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        QString title = window->windowTitle();
        // A single ampersand would turn into a mnemonic: "R&D" has to be written "R&&D" to show as
        // typed.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first window reads "&1 Title", with 1 as its key. The number is filled in before the
        // title, so a "%1" inside a title stays plain text.
        QAction* item = menu->addAction(QStringLiteral("&%1 %2").arg(++number).arg(title));
        item->setProperty(kWindowListItem, true);
        item->setCheckable(true);
        item->setChecked(window == area_->activeSubWindow());
        // The items stay in the menu until it opens again, and their window may be gone by then;
        // the guarded pointer makes such a choice do nothing.
        connect(item, &QAction::triggered, this, [this, frame = QPointer<QMdiSubWindow>(window)] {
            if (frame) MDIActivate(dynamic_cast<MdiChildFrame*>(frame.data()));
        });
    }
}

void MdiFrameWindow::CreateStatusBar(std::span<const ResourceId> indicators) {
    // Calling this again replaces the earlier panes. Deleting a label also takes it off the status
    // bar.
    for (QLabel* pane : panes_) delete pane;
    panes_.clear();
    for (ResourceId indicator : indicators) {
        auto* pane = new QLabel(indicator ? LoadResourceString(indicator) : QString(), statusBar());
        pane->setProperty("indicator", indicator);
        // True for the first pane alone, which takes the free width; the later ones are permanent,
        // so temporary messages do not cover them.
        if (panes_.empty())
            statusBar()->addWidget(pane, 1);
        else
            statusBar()->addPermanentWidget(pane);
        panes_.push_back(pane);
    }
}

void MdiFrameWindow::SetPaneText(int pane, const QString& text) {
    // With three panes the valid numbers are 0 to 2; other numbers are ignored here and read as
    // empty text in PaneText.
    if (pane >= 0 && pane < PaneCount()) panes_[pane]->setText(text);
}

QString MdiFrameWindow::PaneText(int pane) const {
    return pane >= 0 && pane < PaneCount() ? panes_[pane]->text() : QString();
}

QToolBar* MdiFrameWindow::AddToolBar(ResourceId controlId, const QString& title,
                                     const std::vector<ResourceId>& buttons, Qt::ToolBarArea area) {
    auto* toolBar = new QToolBar(title, this);
    // The name is what FindToolBar and the saved layout look for, so two toolbars must not share a
    // control id.
    toolBar->setObjectName(BarName("ToolBar", controlId));
    commands_->FillToolBar(toolBar, buttons);
    addToolBar(area, toolBar);
    return toolBar;
}

QDockWidget* MdiFrameWindow::AddDockBar(ResourceId controlId, const QString& title, QWidget* content,
                                        Qt::DockWidgetArea area) {
    auto* bar = new QDockWidget(title, this);
    bar->setObjectName(BarName("Bar", controlId));
    bar->setWidget(content);
    addDockWidget(area, bar);
    return bar;
}

QToolBar* MdiFrameWindow::FindToolBar(ResourceId controlId) const {
    // Direct children only, so a toolbar nested inside a bar's content is not mistaken for one of
    // the window's.
    return findChild<QToolBar*>(BarName("ToolBar", controlId), Qt::FindDirectChildrenOnly);
}

QDockWidget* MdiFrameWindow::FindDockBar(ResourceId controlId) const {
    return findChild<QDockWidget*>(BarName("Bar", controlId), Qt::FindDirectChildrenOnly);
}

QList<FloatingBar*> MdiFrameWindow::FloatingBars() const {
    QList<FloatingBar*> bars;
    for (QDockWidget* dock : findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* bar = dynamic_cast<FloatingBar*>(dock)) bars << bar;
    return bars;
}

QByteArray MdiFrameWindow::SaveLayout() const {
    QByteArray layout;
    QDataStream out(&layout, QIODevice::WriteOnly);
    QStringList placedBars;
    for (const FloatingBar* bar : FloatingBars())
        if (bar->WasShown()) placedBars << bar->objectName();
    // RestoreLayout reads these four values in the same order and types; a change to either side
    // needs a new kLayoutVersion.
    out << qint32(kLayoutVersion) << saveGeometry() << saveState(kLayoutVersion) << placedBars;
    return layout;
}

bool MdiFrameWindow::RestoreLayout(const QByteArray& layout) {
    QDataStream in(layout);
    qint32 version = 0;
    QByteArray geometry, state;
    QStringList placedBars;
    in >> version >> geometry >> state >> placedBars;
    // Checked before anything is applied: an empty or truncated value fails the stream status, and
    // a layout of another version is refused whole.
    if (in.status() != QDataStream::Ok || version != kLayoutVersion) return false;
    // The geometry is applied first, so a refused state leaves the window moved although the
    // result is false.
    if (!restoreGeometry(geometry) || !restoreState(state, kLayoutVersion)) return false;
    // A bar the user already placed keeps that place instead of floating to its first one again.
    for (FloatingBar* bar : FloatingBars())
        if (placedBars.contains(bar->objectName())) bar->MarkShown();
    return true;
}

bool MdiFrameWindow::SaveLayoutToRegistry(const QString& registryKey, const QString& name) const {
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, registryKey, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return false;
    QByteArray layout = SaveLayout();
    bool saved =
        RegistrySetValue(key, name, REG_BINARY, layout.constData(), uint32_t(layout.size())) == ERROR_SUCCESS;
    // The close stands first in the condition so that the key is released even when the write
    // failed.
    return RegistryCloseKey(key) == ERROR_SUCCESS && saved;
}

bool MdiFrameWindow::LoadLayoutFromRegistry(const QString& registryKey, const QString& name) {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, registryKey, KEY_READ, &key) != ERROR_SUCCESS) return false;
    uint32_t type = REG_NONE;
    QByteArray layout;
    // A value of another type counts as not found, so its bytes do not reach RestoreLayout.
    bool found = RegistryQueryValue(key, name, &type, &layout) == ERROR_SUCCESS && type == REG_BINARY;
    RegistryCloseKey(key);
    return found && RestoreLayout(layout);
}

bool MdiFrameWindow::OnCmdMsg(CommandId id, CommandPass pass, CommandUI* ui) {
    // The first taker ends the search, so a child frame or its view can override a command of the
    // window or the application.
    if (MdiChildFrame* child = ActiveChild(); child && child->OnCmdMsg(id, pass, ui)) return true;
    if (DispatchOwnCommand(id, pass, ui)) return true;
    Application* application = Application::Instance();
    return application && application->OnCmdMsg(id, pass, ui);
}

// Leaving waits for the files being written, before the questions (a write may fail) and after them (a save
// they started), and is tried again once those are through.
bool MdiFrameWindow::CanClose() {
    Application* application = Application::Instance();
    if (!application) return true;
    if (CloseAfterWrites(*application)) return false;
    // The second wait is reached only after the user has agreed, and catches saves that were
    // started by that answer.
    return application->SaveAllModified() && !CloseAfterWrites(*application);
}

bool MdiFrameWindow::CloseAfterWrites(Application& application) {
    QList<QPointer<Document>> writing;
    for (DocTemplate* docTemplate : application.DocTemplates())
        for (Document* document : docTemplate->Documents())
            if (document->IsWriting()) writing.append(document);
    if (writing.isEmpty()) return false;
    // Counts the writes still running, shared by the callbacks. It holds the full number before
    // the first one is registered: with two documents it goes 2, 1, 0, and only the last callback
    // closes the window.
    auto left = std::make_shared<qsizetype>(writing.size());
    for (const QPointer<Document>& document : writing)
        document->AfterWrites([frame = QPointer<MdiFrameWindow>(this), left] {
            // The frame may be destroyed before the writes end; the callback then does nothing.
            if (--*left == 0 && frame != nullptr) frame->close();
        });
    return true;
}

bool MdiFrameWindow::RefusesCloseNow() const {
    return closing_ || NestedLoopOpen();
}

// The window system's close reaches the window's handle, which ends the program once the window is taken
// for closed; the window itself hears of it only when no close of its own is under way.
bool MdiFrameWindow::event(QEvent* event) {
    // The native handle does not exist at construction, so the filter is installed on show.
    // Showing again does not double it, as Qt keeps one entry per filter object.
    if (event->type() == QEvent::Show && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
    return QMainWindow::event(event);
}

bool MdiFrameWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Close || watched != windowHandle() || !RefusesCloseNow())
        return QMainWindow::eventFilter(watched, event);
    // Both steps are needed: ignoring the event tells the sender the close is refused, and
    // returning true keeps it from the handle.
    event->ignore();
    return true;
}

void MdiFrameWindow::closeEvent(QCloseEvent* event) {
    // Closes requested by a call to close() do not pass through the handle's filter, so the same
    // test is made here.
    if (RefusesCloseNow()) {
        event->ignore();
        return;
    }
    closing_ = true;
    const bool canClose = CanClose();
    // Reset before the answer is used, so that a close asked again after the writes is not refused
    // as one already under way.
    closing_ = false;
    if (!canClose) {
        event->ignore();
        return;
    }
    // Documents go only after consent, and while the window still exists; IsClosing() is already
    // false at this point.
    if (Application* application = Application::Instance()) application->CloseAllDocuments();
    QMainWindow::closeEvent(event);
}
