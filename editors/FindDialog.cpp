/*
 * Runs the Find dialog and lays out the controls it shares with the Replace dialog. Find Next
 * takes the pattern from the controls, stops if the engine refuses it, and lets SearchStep search
 * the chosen scope, with the outcome left in found_. Work on the project's files can outlast that
 * step; while IsBusy holds, the result is left open and the same button stops the work. The search
 * position is kept in members between presses: a change of scope resets it all, while a change of
 * the text only sets newSearch_.
 */
#include "editors/FindDialog.h"

#include "actions/ActionWindow.h"
#include "actions/ActionsWindow.h"
#include "editors/TextEditView.h"
#include "editors/resources/EditorIds.h"
#include "platform/DialogControls.h"
#include "platform/MdiChildFrame.h"
#include "platform/MessageBox.h"
#include "platform/NestedLoop.h"
#include "platform/Registry.h"
#include "shell/WinQueryDocument.h"
#include "shell/resources/AppIds.h"
#include "shell/resources/ShellIds.h"
#include "shell/services/MainWindowServices.h"
#include "shell/services/ProjectServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using namespace find_control;

// Longer find texts are cut in the end message.
constexpr int kShownFindTextLength = 31;
// How often the dialog looks whether the file it opened to show a match has been read.
constexpr int kFileWaitMs = 20;

template <typename Control>
Control* WithId(Control* control, int id) {
    SetControlId(control, id);
    return control;
}

// "FindDlgPos": the left edge in the high 16 bits, the top edge in the low 16 bits, both signed.
uint32_t PackPosition(QPoint point) {
    // The signed 16-bit halves keep positions left of or above the primary screen: (-8, 20) packs
    // to 0xFFF80014, and UnpackPosition turns the halves back into -8 and 20. Going through
    // uint16_t keeps the sign bits of a negative y out of the half that holds x.
    return (uint32_t(uint16_t(int16_t(point.x()))) << 16) | uint16_t(int16_t(point.y()));
}

QPoint UnpackPosition(uint32_t value) {
    return {int16_t(uint16_t(value >> 16)), int16_t(uint16_t(value & 0xFFFF))};
}

QString ProgramTitle() {
    return LoadResourceString(AppIds::IDR_MAINFRAME);
}

}  // namespace

CFindDialog::CFindDialog(QWidget* parent) : CFindDialog(EditorIds::IDD_FIND, parent) {}

CFindDialog::CFindDialog(ResourceId dialogId, QWidget* parent) : QDialog(parent) {
    if (const DialogInfo* info = Resources::Instance().Dialog(dialogId)) setWindowTitle(info->caption);
    CreateControls(dialogId == EditorIds::IDD_REPLACE);
}

CFindDialog::~CFindDialog() {
    ReleaseProjectLists();
}

void CFindDialog::CreateControls(bool replace) {
    layout_ = new QGridLayout(this);
    findEdit_ = WithId(new QLineEdit, kFindText);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd:"));
    findLabel->setBuddy(findEdit_);
    layout_->addWidget(findLabel, 0, 0);
    layout_->addWidget(findEdit_, 0, 1);
    // The Replace dialog puts its replacement row at row 1.
    matchCaseBox_ = WithId(
        new QCheckBox(replace ? QStringLiteral("&Match case") : QStringLiteral("Match &case")), kMatchCase);
    // In the Replace wording the accelerators move to x here and to M above, which leaves C free
    // for Cancel below.
    regularExpressionBox_ = WithId(new QCheckBox(replace ? QStringLiteral("Regular e&xpression")
                                                         : QStringLiteral("&Regular expression")),
                                   kRegularExpression);
    windowRadio_ = WithId(new QRadioButton(QStringLiteral("Current &window")), kWindowRadio);
    fileRadio_ = WithId(new QRadioButton(QStringLiteral("Fil&e")), kFileRadio);
    projectRadio_ = WithId(new QRadioButton(QStringLiteral("All files in &project")), kProjectRadio);
    startAtTopBox_ = WithId(new QCheckBox(QStringLiteral("&Start at top")), kStartAtTop);
    auto* options = new QVBoxLayout;
    for (QWidget* control : std::initializer_list<QWidget*>{
             matchCaseBox_, regularExpressionBox_, windowRadio_, fileRadio_, projectRadio_, startAtTopBox_})
        options->addWidget(control);
    layout_->addLayout(options, 2, 1);

    findNextButton_ = WithId(new QPushButton(QStringLiteral("&Find Next")), kFindNext);
    findNextButton_->setDefault(true);
    cancelButton_ =
        WithId(new QPushButton(replace ? QStringLiteral("&Cancel") : QStringLiteral("Cancel")), IDCANCEL);
    buttons_ = new QVBoxLayout;
    buttons_->addWidget(findNextButton_);
    buttons_->addWidget(cancelButton_);
    buttons_->addStretch();
    layout_->addLayout(buttons_, 0, 2, 3, 1);

    // What a click does is decided by IsBusy at that moment, not by the caption ShowBusy has set.
    connect(findNextButton_, &QPushButton::clicked, this, [this] {
        if (IsBusy())
            StopProjectWork();
        else
            OnFindNext();
    });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    fileWait_.setInterval(kFileWaitMs);
    connect(&fileWait_, &QTimer::timeout, this, [this] { CheckAwaitedFile(); });
    listingSlice_.setSingleShot(true);
    connect(&listingSlice_, &QTimer::timeout, this, [this] {
        // False means the listing is not finished, so what waits for it stays in afterListing_.
        if (!ListProjectSlice()) return;
        // The member is emptied before the continuation runs, so it cannot run twice, and a new
        // one it sets is not overwritten.
        if (const auto then = std::exchange(afterListing_, {})) then();
    });
    // textEdited reports only the user's typing, so the setText in UpdateData does not count as a
    // new search.
    connect(findEdit_, &QLineEdit::textEdited, this, [this] { OnFindTextChanged(); });
    connect(windowRadio_, &QRadioButton::clicked, this, [this] { OnScopeChosen(kCurrentWindow); });
    connect(fileRadio_, &QRadioButton::clicked, this, [this] { OnScopeChosen(kFile); });
    connect(projectRadio_, &QRadioButton::clicked, this, [this] { OnScopeChosen(kProject); });
    // Like the radio buttons, this listens to clicked and not to toggled. OnFindNext clears the
    // box from code after a search, and toggled would then reset the search that has just found
    // its match.
    connect(startAtTopBox_, &QCheckBox::clicked, this, [this] { OnStartAtTop(); });
    // A search under way looks for the pattern as it was.
    for (QCheckBox* box : {matchCaseBox_, regularExpressionBox_})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (engineLent_) StopProjectWork();
        });
}

void CFindDialog::SetSearchScope(CActionWindow* actionWindow, QWidget* textWindow, CVessaDocument* document) {
    actionWindow_ = actionWindow;
    textWindow_ = textWindow;
    // For a document of another class document_ is null, and FileName then gives no name;
    // otherDocument_ keeps the document whatever its class.
    document_ = dynamic_cast<CWinQueryDocument*>(document);
    otherDocument_ = document;
    ResetSearch();
}

void CFindDialog::ResetSearch() {
    // Stopped first, so that nothing still running acts on the positions cleared below.
    StopProjectWork();
    newSearch_ = true;
    actionIndex_ = -1;
    projectItemIndex_ = -1;
    currentItem_ = nullptr;
    actionsWindow_ = nullptr;
    projectTextView_ = nullptr;
}

bool CFindDialog::ProjectHasFiles() {
    IProjectFiles* files = GetProjectFiles();
    return files != nullptr && files->HasSearchableFiles();
}

CActionsWindow* CFindDialog::ActionsWindowOf(CWinQueryDocument* document) const {
    if (document == nullptr) return nullptr;
    for (View* view : document->Views())
        if (auto* window = dynamic_cast<CActionsWindow*>(view)) return window;
    return nullptr;
}

// An empty result tells OnInitDialog that there is no file to offer as a scope.
QString CFindDialog::FileName() const {
    if (!document_) return QString();
    if (!document_->Title().isEmpty()) return document_->Title();
    CActionsWindow* window = ActionsWindowOf(document_);
    MdiChildFrame* frame = window != nullptr ? window->ParentFrame() : nullptr;
    return frame != nullptr ? frame->windowTitle() : QString();
}

void CFindDialog::OnInitDialog() {
    RestorePosition();
    ResetSearch();
    lastShownWindow_ = nullptr;
    // The main window keeps the find text between dialogs; OnFindTextChanged writes it back there
    // as the user types.
    if (IMainWindowServices* frame = GetMainWindowServices()) findText_ = frame->FindText();
    const bool projectFiles = ProjectHasFiles();
    projectRadio_->setEnabled(projectFiles);
    // With a file name, the scope starts as the current window if there is an action or text
    // window, else as the file. Without one the file choice is disabled, and a text window comes
    // before the project. If there is neither, scope_ keeps the value it had.
    if (const QString name = FileName(); !name.isEmpty()) {
        fileRadio_->setText(fileRadio_->text() + QLatin1Char(' ') + name);
        scope_ = actionWindow_ || textWindow_ ? kCurrentWindow : kFile;
    } else {
        fileRadio_->setEnabled(false);
        if (textWindow_) {
            scope_ = kCurrentWindow;
        } else if (projectFiles) {
            windowRadio_->setEnabled(false);
            scope_ = kProject;
        }
    }
    findNextButton_->setEnabled(!findText_.isEmpty());
    // Comes last, since it shows the text and the scope chosen above.
    UpdateData(false);
}

int CFindDialog::Run() {
    OnInitDialog();
    const CNestedLoop open;
    return exec();
}

// The scope is not read back when saving, as OnScopeChosen keeps scope_ up to date with each
// click.
void CFindDialog::UpdateData(bool save) {
    if (save) {
        findText_ = findEdit_->text();
        matchCase_ = matchCaseBox_->isChecked() ? 1 : 0;
        regularExpression_ = regularExpressionBox_->isChecked() ? 1 : 0;
        startAtTop_ = startAtTopBox_->isChecked() ? 1 : 0;
        return;
    }
    findEdit_->setText(findText_);
    matchCaseBox_->setChecked(matchCase_ != 0);
    regularExpressionBox_->setChecked(regularExpression_ != 0);
    startAtTopBox_->setChecked(startAtTop_ != 0);
    windowRadio_->setChecked(scope_ == kCurrentWindow);
    fileRadio_->setChecked(scope_ == kFile);
    projectRadio_->setChecked(scope_ == kProject);
}

CFindDialog::Options CFindDialog::GetOptions() const {
    return {matchCaseBox_->isChecked(), regularExpressionBox_->isChecked(), startAtTopBox_->isChecked()};
}

// Sets only the members; the boxes follow at the next UpdateData(false). Called before Run, the
// options are shown by OnInitDialog, whereas on an open dialog the next TakePattern would
// overwrite them from the boxes.
void CFindDialog::SetOptions(const Options& options) {
    matchCase_ = options.matchCase ? 1 : 0;
    regularExpression_ = options.regularExpression ? 1 : 0;
    startAtTop_ = options.startAtTop ? 1 : 0;
}

void CFindDialog::OnScopeChosen(int32_t scope) {
    // What runs in the old scope ends there first.
    ResetSearch();
    scope_ = scope;
}

void CFindDialog::OnStartAtTop() {
    ResetSearch();
}

void CFindDialog::ShowBusy(bool busy) {
    findNextButton_->setText(busy ? QStringLiteral("&Stop") : QStringLiteral("&Find Next"));
}

void CFindDialog::OnFindTextChanged() {
    // A search under way looks for the old text.
    if (engineLent_) StopProjectWork();
    findNextButton_->setEnabled(!findEdit_->text().isEmpty());
    if (IMainWindowServices* frame = GetMainWindowServices()) frame->SetFindText(findEdit_->text());
    newSearch_ = true;
}

void CFindDialog::TakePattern() {
    UpdateData(true);
    // The second argument is the reverse of the box: true when Match case is off.
    engine_->SetFindText(findText_, matchCase_ == 0, regularExpression_ != 0);
}

// Has to follow TakePattern, since the reason belongs to the pattern the engine was given last. An
// empty reason means the pattern was accepted.
bool CFindDialog::RefusesPattern() {
    const std::string& reason = engine_->PatternRefusal();
    if (reason.empty()) return false;
    MessageBeep();
    NoticeFor(
        this,
        LoadResourceString(EditorIds::IDS_PATTERN_REFUSED).arg(findText_, QString::fromStdString(reason)),
        MB_ICONWARNING, ProgramTitle());
    newSearch_ = true;
    return true;
}

void CFindDialog::TakeActionsWindow() {
    // Without such a document actionsWindow_ stays as it was.
    if (document_) actionsWindow_ = ActionsWindowOf(document_);
}

bool CFindDialog::SearchStep() {
    switch (scope_) {
        case kCurrentWindow:
            TakeActionsWindow();
            found_ = FindInWindow();
            break;
        case kFile:
            TakeActionsWindow();
            found_ = FindInFile();
            break;
        case kProject:
            found_ = FindInProject();
            break;
        default:
            found_ = false;
    }
    // After a miss the next press starts over and does not go on from where the search ended.
    if (!found_) newSearch_ = true;
    return found_;
}

void CFindDialog::OnFindNext() {
    // The work under way goes on with the search when it ends.
    if (IsBusy()) return;
    TakePattern();
    if (RefusesPattern()) {
        // A listing made for the search refused is not the next search's: windows and files change meanwhile.
        ReleaseProjectLists();
        return;
    }
    const bool startedAtTop = startAtTop_ != 0;
    const bool found = SearchStep();
    // Start at top holds for one search: were the box left checked, each further press would begin
    // at the top again and not go on from the last match. It is cleared even while the project
    // scan is still running.
    if (startedAtTop) {
        startAtTop_ = 0;
        UpdateData(false);
    }
    // The search goes on once the scan of the project's files ends.
    if (IsBusy()) return;
    if (found)
        OnFound();
    else
        ShowEndMessage();
}

void CFindDialog::ShowEndMessage() {
    QString shown = findText_;
    // A text of 31 characters is shown whole; one of 40 is shown as its first 31 and three dots.
    if (shown.size() > kShownFindTextLength) shown = shown.left(kShownFindTextLength) + QStringLiteral("...");
    MessageBeep();
    // When NoticeFor returns false the search position is left alone; otherwise the next search
    // starts from the beginning.
    if (!NoticeFor(this, LoadResourceString(EditorIds::IDS_FINISHED_SEARCHING).arg(shown), MB_ICONINFORMATION,
                   ProgramTitle()))
        return;
    newSearch_ = true;
    actionIndex_ = -1;
    projectItemIndex_ = -1;
}

void CFindDialog::RestorePosition() {
    HKEY key = nullptr;
    if (RegistryOpenKey(HKEY_CURRENT_USER, LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY), KEY_READ,
                        &key) != ERROR_SUCCESS)
        return;
    uint32_t value = 0;
    const bool stored =
        RegistryQueryDword(key, LoadResourceString(ShellIds::IDS_REG_FIND_DLG_POS), &value) == ERROR_SUCCESS;
    RegistryCloseKey(key);
    // 0 is no stored position: the dialog stays where it is centred.
    if (stored && value != 0) move(UnpackPosition(value));
}

void CFindDialog::StorePosition() const {
    HKEY key = nullptr;
    if (RegistryCreateKey(HKEY_CURRENT_USER, LoadResourceString(ShellIds::IDS_REG_EDITOR_KEY), KEY_WRITE,
                          &key) != ERROR_SUCCESS)
        return;
    RegistrySetDword(key, LoadResourceString(ShellIds::IDS_REG_FIND_DLG_POS), PackPosition(pos()));
    RegistryCloseKey(key);
}

// QDialog brings accepting, rejecting and the close box all through here, so each way out ends the
// project scan and saves the position. Both are done before the base class hides the dialog and
// ends exec.
void CFindDialog::done(int result) {
    ForgetProjectScan();
    StorePosition();
    QDialog::done(result);
}
