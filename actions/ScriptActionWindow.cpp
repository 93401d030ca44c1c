/*
 * Edits a script action: the constructor builds the controls, LoadAction fills them from the
 * specification, and SaveAction writes them back. The specification pointer is set on loading and
 * stays null for an action of another kind, which makes saving do nothing. Changes made by the
 * user are reported to the parents as a modified document, while the code blocks the list's
 * signals when it sets the scope itself. Find and replace work on the script text only, and sizes
 * are computed by hand for two font modes.
 */
#include "actions/ScriptActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "controls/SmartEdit.h"
#include "model/SearchEngine.h"
#include "model/specs/ScriptSpecification.h"
#include "platform/DialogControls.h"
#include "shell/WindowUtilities.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>

namespace {

constexpr ResourceId kScriptForm = 419;
constexpr int kImmediateEntry = 1;
const char kImmediateScope[] = "immed";
const char kLocalScope[] = "local";

// Only the exact scope text selects Immediate; any other, in whatever case, runs in the local scope.
bool IsImmediateScope(const CText& scope) {
    // sizeof counts the terminating zero, so one is taken off and the five bytes of "immed" are
    // compared.
    return scope.EqualBytesCase(kImmediateScope, sizeof(kImmediateScope) - 1, true);
}

template <typename Control>
Control* MakeControl(QWidget* parent, int id) {
    auto* control = new Control(parent);
    SetControlId(control, id);
    return control;
}

}  // namespace

// The smart edit is created from scriptEdit_, so that member has to stay declared before
// smartEdit_ in the class.
CScriptActionWindow::CScriptActionWindow(QWidget* parent)
    : CActionWindow(kScriptForm, parent),
      scopeLabel_(MakeControl<QLabel>(this, kScopeLabel)),
      scopeList_(MakeControl<QComboBox>(this, kScopeList)),
      scriptLabel_(MakeControl<QLabel>(this, kScriptLabel)),
      scriptEdit_(MakeControl<QPlainTextEdit>(this, kScriptEdit)),
      smartEdit_(new CSmartEdit(scriptEdit_)) {
    scopeLabel_->setText(QStringLiteral("JavaScript object and variable sc&ope:"));
    scopeLabel_->setBuddy(scopeList_);
    scopeList_->addItems({QStringLiteral("Local"), QStringLiteral("Immediate")});
    scriptLabel_->setText(QStringLiteral("JavaScript sc&ript:"));
    scriptLabel_->setBuddy(scriptEdit_);
    // The layout code reads the widths and heights of these controls, so they get their natural
    // size before the first resize.
    for (QWidget* control : std::initializer_list<QWidget*>{scopeLabel_, scopeList_, scriptLabel_})
        control->resize(control->sizeHint());
    scriptEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    smartEdit_->tabKey = 1;
    smartEdit_->tabStops = 1;
    smartEdit_->plainEnter = 1;
    connect(scopeList_, &QComboBox::currentIndexChanged, this,
            [this] { SendToParents(this, WM_DOC_MODIFIED, 0, 0); });
    NotifyChangesOf(scriptEdit_, this);
}

void CScriptActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({300, 160}, {kUnset, kUnset}, {360, 260});
    CActionWindow::OnInitialUpdate();
    smartEdit_->RegisterWithFrame();
    smartEdit_->ApplyDefaultFont();
    // Without the blocker, a change of the list's entry here would be reported as an edit of the
    // document.
    const QSignalBlocker quiet(scopeList_);
    scopeList_->setCurrentIndex(0);
}

void CScriptActionWindow::OnActivateView(bool activate, View* activated, View* deactivated) {
    // The font is applied again on activation, but only once a script action has been loaded.
    if (activate && specification_) smartEdit_->ApplyDefaultFont();
    CActionWindow::OnActivateView(activate, activated, deactivated);
}

void CScriptActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    // The cast gives null when the item is missing or holds another kind of specification;
    // SaveAction tests for that later.
    specification_ =
        GetActionItem() ? dynamic_cast<TScriptSpecification*>(GetActionItem()->GetSpecification()) : nullptr;
    if (!specification_) return;
    CText scope;
    specification_->GetScope(scope);
    {
        // Showing the stored scope is no edit, so the list must not send its modified message
        // here.
        const QSignalBlocker quiet(scopeList_);
        scopeList_->setCurrentIndex(IsImmediateScope(scope) ? kImmediateEntry : 0);
    }
    CText script;
    specification_->GetScriptText(script);
    ShowStoredText(scriptEdit_, script, true);
    scriptEdit_->setFocus();
}

int32_t CScriptActionWindow::SaveAction() {
    // The list and the script field are guarded pointers that turn null when their widgets are
    // deleted, so a save arriving during destruction ends here.
    if (!specification_ || !scriptEdit_ || !scopeList_) return 0;
    CText scope;
    specification_->GetScope(scope);
    // The stored scope stays as it stands, absent included, until another one is chosen.
    const bool immediate = scopeList_->currentIndex() == kImmediateEntry;
    // A stored "LOCAL" or an empty scope shows as Local; if Local is still chosen, both sides are
    // false and the stored bytes stay. Choosing Immediate makes them differ, and "immed" is
    // written.
    if (immediate != IsImmediateScope(scope)) {
        scope = immediate ? kImmediateScope : kLocalScope;
        specification_->SetScope(&scope);
    }
    CText script;
    specification_->GetScriptText(script);
    // The stored text is read first because the helper works from it as well as from the field;
    // the result in script is then written back.
    StoreShownText(scriptEdit_, script, true);
    specification_->SetScriptText(&script);
    return 0;
}

bool CScriptActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    match.SetProperty(script_property::kScriptText, -1);
    // The search begins at the start of the text or at the field's selection; the stored text is
    // passed along to work out that position.
    match.SetMatch(fromStart
                       ? 0
                       : FieldSelectionStart(
                             scriptEdit_, StoredPropertyText(specification_, script_property::kScriptText)),
                   0);
    return true;
}

void CScriptActionWindow::ShowFoundText(const CActionMatch& match) {
    SelectFoundRange(scriptEdit_, match, StoredPropertyText(specification_, script_property::kScriptText));
}

bool CScriptActionWindow::ReplaceFoundText(const CActionMatch& /*match*/, const QString& /*wholeText*/,
                                           const QString& replacement) {
    return ReplaceFieldSelection(scriptEdit_, replacement);
}

void CScriptActionWindow::EnableControls() {
    for (QWidget* control :
         std::initializer_list<QWidget*>{scopeLabel_, scopeList_, scriptLabel_, scriptEdit_})
        control->setEnabled(IsEditable());
}

// The scope's label and list side by side, and the script below them at least as large as it needs.
QSize CScriptActionWindow::minimumSizeHint() const {
    if (!scopeList_ || !scriptEdit_) return CActionWindow::minimumSizeHint();
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    // The script shows two lines at least.
    const int width = margin + scopeLabel_->width() + gap + scopeList_->minimumSizeHint().width() + margin;
    // For example, with the small font, a list 22 high, a label 15 high and a line spacing of 16,
    // this gives 9 + 22 + 5 + 15 + 5 + 32 + 8 + 9 = 105. resizeEvent uses the same margins and
    // gaps, so change both together.
    const int height = margin + scopeList_->height() + gap + scriptLabel_->height() + gap +
                       2 * scriptEdit_->fontMetrics().lineSpacing() + 2 * 4 + margin;
    return QSize(width, height).expandedTo(CActionWindow::minimumSizeHint());
}

void CScriptActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    const bool large = IsLargeFontMode();
    const int margin = large ? 11 : 9;
    const int gap = large ? 6 : 5;
    const QRect client = rect();
    const int listLeft = client.left() + margin + scopeLabel_->width() + gap;
    const int editTop = client.top() + margin + scopeList_->height() + gap + scriptLabel_->height() + gap;
    // The moves run from left to right and stop at the first one that returns false. The list has
    // to move before the script's label, which is placed from the list's new bottom edge; QRect's
    // bottom is the last row inside, hence the + 1.
    MoveDlgItem(this, kScopeLabel, client.left() + margin, client.top() + (large ? margin + 6 : 14)) &&
        MoveDlgItem(this, kScopeList, listLeft, client.top() + margin, client.width() - listLeft - margin) &&
        MoveDlgItem(this, kScriptLabel, client.left() + margin, scopeList_->geometry().bottom() + 1 + gap) &&
        MoveDlgItem(this, kScriptEdit, client.left() + margin, editTop, client.width() - 2 * margin,
                    client.height() - editTop - margin);
}
