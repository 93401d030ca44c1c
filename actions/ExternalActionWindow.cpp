/*
 * Edits the External action by moving its values between the specification, the window's members
 * and the one page that is current. Loading goes from the specification to the members and then by
 * PushToView to the page; saving starts with PullFromView and writes the members back. A change of
 * type pulls from the old page, switches, and pushes to the new one, which carries values across.
 * The parameter rows stay out of this traffic: the window owns them, and the pages' grids all
 * point to the same list. The type list's index picks the page and, on saving, the class of
 * specification.
 */
#include "actions/ExternalActionWindow.h"

#include "actions/ActionItem.h"
#include "actions/EditorTextFields.h"
#include "actions/resources/ActionIds.h"
#include "foundation/TextArray.h"
#include "model/SearchEngine.h"
#include "model/SpecificationFactory.h"
#include "model/specs/ExternalSpecifications.h"
#include "model/specs/JavaSpecification.h"
#include "platform/DialogControls.h"
#include "platform/ModelText.h"
#include "shell/WindowUtilities.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QSignalBlocker>

namespace {

constexpr ResourceId kExternalForm = 225;
constexpr uint32_t kDllTypeCode = FourCC("adll");
// Command lines are saved under this code as well; the kind set on the specification tells the two
// apart.
constexpr uint32_t kAppleEventTypeCode = FourCC("aevt");
constexpr uint32_t kJavaTypeCode = FourCC("jvvt");

QString PlainText(const CText& text) {
    return TextToString(text);
}

// The text kept as the specification held it, or new.
CText Kept(const QString& text, const CText* previous) {
    // SaveJava and SaveExternal pass null when the old list gives no entry for a row's position;
    // an empty text then stands in for it.
    return KeptText(text, previous != nullptr ? *previous : CText());
}

}  // namespace

CExternalActionWindow::CExternalActionWindow(QWidget* parent)
    : CActionWindow(kExternalForm, parent),
      typeLabel_(new QLabel(QStringLiteral("&Type:"), this)),
      typeList_(new QComboBox(this)),
      kind_(kDllPlatform) {
    typeLabel_->setBuddy(typeList_);
    typeLabel_->move(9, 12);
    typeLabel_->resize(typeLabel_->sizeHint());
    SetControlId(typeList_, kTypeList);
    // The index of an entry serves as a Type value and as the index into views_, so the entries,
    // the enum and the array must keep the same order.
    typeList_->addItems({QStringLiteral("DLL (Windows)"), QStringLiteral("Apple Event (Mac OS)"),
                         QStringLiteral("Command Line (Windows and UNIX)"), QStringLiteral("Java")});
    typeList_->move(typeLabel_->geometry().right() + 6, 8);
    typeList_->resize(typeList_->sizeHint());
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    SetControlId(line, kLine);
    line->setGeometry(0, typeList_->geometry().bottom() + 4, width(), 2);
    views_ = {new CExternalWinView(&params_, this), new CExternalAppleView(&params_, this),
              new CExternalUnixView(&params_, this), new CExternalJavaView(&params_, this)};
    for (CExternalActionView* view : views_) {
        view->hide();
        view->setEnabled(false);
    }
    // Connected last: addItems on the empty list already changes the current index, and
    // OnTypeChanged would then run before the pages exist.
    connect(typeList_, &QComboBox::currentIndexChanged, this, [this] { OnTypeChanged(); });
}

CExternalActionWindow::~CExternalActionWindow() {
    // The pages' grids show the rows; they go first.
    for (CExternalActionView*& view : views_) {
        // Left to Qt, the pages would be deleted as children by the base class, after params_
        // itself is gone. Deleting a page here also takes it off the window's list of children, so
        // it is not deleted twice.
        delete view;
        view = nullptr;
    }
    current_ = nullptr;
    qDeleteAll(params_);
}

void CExternalActionWindow::OnInitialUpdate() {
    SetFrameTrackSizes({378, 281}, {kUnset, kUnset}, {378, 281});
    CActionWindow::OnInitialUpdate();
    if (current_ == nullptr) {
        // Reached when no action has chosen a page yet. The signal is blocked because
        // OnTypeChanged would mark the document modified just for opening the window.
        const QSignalBlocker quiet(typeList_);
        typeList_->setCurrentIndex(kDll);
        ShowCurrentView();
    }
    typeList_->setFocus();
}

void CExternalActionWindow::resizeEvent(QResizeEvent* event) {
    CActionWindow::resizeEvent(event);
    // Placed again for the font the type list has now.
    typeList_->move(typeLabel_->geometry().right() + 6, 8);
    // Centres the label on the list: with the list at 8 and 24 high, a label 16 high goes to 12.
    // The steps depend on each other, as the line hangs from the list's bottom and
    // LayoutCurrentView measures from the line.
    typeLabel_->move(9, typeList_->y() + (typeList_->height() - typeLabel_->height()) / 2);
    if (QWidget* line = FindControl(this, kLine))
        line->setGeometry(0, typeList_->geometry().bottom() + 4, width(), line->height());
    LayoutCurrentView();
}

// The page starts below the line under the type, wherever the font puts them.
int CExternalActionWindow::ViewTop() const {
    // QRect's bottom is the last row inside, hence the 1: a line at 36 that is 2 high ends at 37,
    // and with the small font the page starts at 43. The constructor has to have made the line, as
    // the result is not tested.
    const QWidget* line = FindControl(this, kLine);
    return line->geometry().bottom() + 1 + (IsLargeFontMode() ? 6 : 5);
}

void CExternalActionWindow::LayoutCurrentView() {
    if (current_ == nullptr) return;
    // Both corners are inclusive, which leaves 2 pixels free at the left, right and bottom. A
    // window 400 wide gives the page columns 2 to 397, so 396 pixels.
    current_->setGeometry(QRect(QPoint(2, ViewTop()), QPoint(width() - 3, height() - 3)));
}

// The layout takes 4 pixels of width and ViewTop() + 2 of height from the page, so the 5 and the 3
// added here leave one to spare. Just the current page counts, and the minimum can change with the
// type.
QSize CExternalActionWindow::minimumSizeHint() const {
    const int margin = IsLargeFontMode() ? 11 : 9;
    QSize least(typeList_->geometry().right() + 1 + margin, ViewTop());
    if (current_ != nullptr) least = least.expandedTo(current_->minimumSizeHint() + QSize(5, ViewTop() + 3));
    return least.expandedTo(CActionWindow::minimumSizeHint());
}

void CExternalActionWindow::ShowCurrentView() {
    const int index = typeList_->currentIndex();
    // Without a selection the index is -1, and the page shown so far stays.
    if (index < kDll || index > kJava) return;
    if (current_ != nullptr && current_ != views_[index]) {
        current_->hide();
        current_->setEnabled(false);
    }
    current_ = views_[index];
    // Placed while still hidden, so that it appears at its final size. current_ has to be set by
    // now, because the layout works on it.
    LayoutCurrentView();
    current_->show();
    current_->setEnabled(true);
}

void CExternalActionWindow::PullFromView() {
    if (current_ == nullptr) return;
    // An edit that still has the focus has not been stored yet, so the page's members may be out
    // of date until this call.
    current_->StoreControls();
    server_ = current_->server;
    port_ = current_->port;
    bean_ = current_->bean;
    mainText_ = current_->mainText;
    eventClass_ = current_->eventClass;
    eventId_ = current_->eventId;
    // Ends a cell edit still open before a save reads the rows. The rows need no copying, as the
    // grid works on params_.
    current_->EndParamEdit();
}

void CExternalActionWindow::PushToView() {
    if (current_ == nullptr) return;
    current_->server = server_;
    current_->port = port_;
    current_->bean = bean_;
    current_->mainText = mainText_;
    current_->SetEventClass(eventClass_);
    current_->SetEventId(eventId_);
    current_->RefreshView();
}

void CExternalActionWindow::OnTypeChanged() {
    const int index = typeList_->currentIndex();
    // Java gets the DLL kind as well, which does no harm to a save: SaveJava goes by bean_ and
    // does not use kind_.
    kind_ = index == kAppleEvent    ? kAppleEventPlatform
            : index == kCommandLine ? kCommandLinePlatform
                                    : kDllPlatform;
    // The list already has its new index here, but current_ is still the old page. Switching first
    // would read the new page's old contents over the values just typed.
    PullFromView();
    ShowCurrentView();
    PushToView();
    SendToParents(this, WM_DOC_MODIFIED, 0, 0);
}

void CExternalActionWindow::LoadAction(IActionItem* item, intptr_t data) {
    CActionWindow::LoadAction(item, data);
    TQuerySpecification* specification = GetActionItem() ? GetActionItem()->GetSpecification() : nullptr;
    if (specification == nullptr) return;
    qDeleteAll(params_);
    params_.clear();
    // The type code alone separates Java from the rest; DLL, Apple event and command line are then
    // told apart by the kind.
    java_ = specification->GetTypeCode() == kJavaTypeCode ? 1 : 0;
    int index = kJava;
    if (java_ == 0) {
        auto* external = dynamic_cast<TExternalQuerySpecification*>(specification);
        const uint32_t kind = external != nullptr ? external->GetKind() : kDllPlatform;
        index = kind == kAppleEventPlatform    ? kAppleEvent
                : kind == kCommandLinePlatform ? kCommandLine
                                               : kDll;
        // A kind that is none of the three known ones opens as a DLL, and kind_ follows, so a save
        // writes the DLL kind instead of the unknown one.
        kind_ = index == kDll ? kDllPlatform : kind;
    }
    {
        // Unblocked, the change would run OnTypeChanged, which pulls the old page's contents into
        // the members and marks the document modified during a load.
        const QSignalBlocker quiet(typeList_);
        typeList_->setCurrentIndex(index);
    }
    ShowCurrentView();
    if (java_ != 0)
        LoadJava();
    else
        LoadExternal();
    PushToView();
}

void CExternalActionWindow::LoadJava() {
    auto* java = dynamic_cast<TJavaQuerySpecification*>(GetActionItem()->GetSpecification());
    if (java == nullptr) return;
    bean_ = java->GetKind() == kJavaBeanKind ? 1 : 0;
    CText text;
    java->GetHost(text);
    server_ = PlainText(text);
    java->GetPort(text);
    port_ = PlainText(text);
    java->GetClassName(text);
    mainText_ = PlainText(text);
    CTextArray arguments;
    java->GetArguments(arguments);
    for (uint32_t index = 0; index < arguments.GetCount(); ++index) {
        auto* param = new TExternalParam;
        // Java arguments have no keyword, so the row's name stays empty.
        param->value = PlainText(*arguments.GetAt(index));
        params_ << param;
    }
    // The array holds pointers, and its texts are released here; the rows have their own QString
    // copies.
    arguments.DeleteAll();
}

void CExternalActionWindow::LoadExternal() {
    auto* external = dynamic_cast<TExternalQuerySpecification*>(GetActionItem()->GetSpecification());
    if (external == nullptr) return;
    CText target;
    external->GetTarget(target);
    mainText_ = PlainText(target);
    eventClass_ = external->GetEventClass();
    eventId_ = external->GetEventId();
    CExternalParameterArray parameters;
    external->GetParameters(parameters);
    for (uint32_t index = 0; index < parameters.GetCount(); ++index) {
        auto* param = new TExternalParam;
        // Read for DLL calls too, although their grid shows a number in the first column, because
        // SaveExternal writes the keyword back.
        param->name = PlainText(parameters.GetAt(index)->keyword);
        param->value = PlainText(parameters.GetAt(index)->value);
        params_ << param;
    }
}

// Needs an action with a specification, which SaveAction checks beforehand. An unchanged type
// returns the old object, so its stored texts are still there for Kept to work from. When no new
// one can be created the result is null; the callers' dynamic_cast passes that on, and they leave
// the action as it is.
TQuerySpecification* CExternalActionWindow::SpecificationOfType(uint32_t typeCode) {
    CActionItem* item = GetActionItem();
    TQuerySpecification* old = item->GetSpecification();
    if (old->GetTypeCode() == typeCode) return old;
    TQuerySpecification* replacement = CreateSpecification(typeCode);
    if (replacement == nullptr) return nullptr;
    ReplaceItemSpecification(replacement);
    return replacement;
}

int32_t CExternalActionWindow::SaveAction() {
    // Has to come first: the save functions read the members and params_, not the controls.
    PullFromView();
    if (GetActionItem() == nullptr || GetActionItem()->GetSpecification() == nullptr) return 0;
    if (typeList_->currentIndex() == kJava) {
        SaveJava();
    } else {
        SaveExternal();
    }
    return 0;
}

void CExternalActionWindow::SaveJava() {
    auto* java = dynamic_cast<TJavaQuerySpecification*>(SpecificationOfType(kJavaTypeCode));
    if (java == nullptr) return;
    java_ = 1;
    java->SetKind(bean_ != 0 ? kJavaBeanKind : kJavaClassKind);
    CText text;
    java->GetHost(text);
    java->SetHost(Kept(server_, &text));
    java->GetPort(text);
    java->SetPort(Kept(port_, &text));
    java->GetClassName(text);
    java->SetClassName(Kept(mainText_, &text));
    CTextArray previous;
    java->GetArguments(previous);
    CTextArray arguments;
    for (CRowObject* row : params_) {
        const auto* param = dynamic_cast<const TExternalParam*>(row);
        if (param == nullptr) continue;
        // The count before the addition is the position of the new entry, so the third saved row
        // is paired with old argument 2, counting from 0. Pairing goes by position: after a row is
        // removed, the later ones meet their predecessor's old text.
        arguments.Add(new CText(Kept(param->value, previous.GetAt(arguments.GetCount()))));
    }
    java->SetArguments(arguments);
    // SetArguments comes before this, since both arrays hold pointers to texts that are deleted
    // here.
    arguments.DeleteAll();
    previous.DeleteAll();
}

void CExternalActionWindow::SaveExternal() {
    const uint32_t typeCode = typeList_->currentIndex() == kDll ? kDllTypeCode : kAppleEventTypeCode;
    auto* external = dynamic_cast<TExternalQuerySpecification*>(SpecificationOfType(typeCode));
    if (external == nullptr) return;
    java_ = 0;
    external->SetKind(kind_);
    CText target;
    external->GetTarget(target);
    external->SetTarget(Kept(mainText_, &target));
    external->SetEventClass(eventClass_);
    external->SetEventId(eventId_);
    CExternalParameterArray previous;
    external->GetParameters(previous);
    CExternalParameterArray parameters;
    for (CRowObject* row : params_) {
        const auto* param = dynamic_cast<const TExternalParam*>(row);
        if (param == nullptr) continue;
        // An Apple event keyword is a code of four characters, so "subject" is saved as "subj".
        // The row keeps its full name, and a later save as another type can still write it whole.
        const QString name = kind_ == kAppleEventPlatform ? param->name.left(4) : param->name;
        const ExternalParameter* old = previous.GetAt(parameters.GetCount());
        parameters.Add(Kept(name, old ? &old->keyword : nullptr),
                       Kept(param->value, old ? &old->value : nullptr));
    }
    external->SetParameters(parameters);
}

bool CExternalActionWindow::GetFindContext(CActionMatch& match, bool fromStart) {
    return current_ != nullptr && current_->GetFindContext(match, fromStart);
}

bool CExternalActionWindow::ShowsFoundText(const CActionMatch& match) const {
    return current_ != nullptr && current_->ShowsProperty(match.GetPropertyId());
}

// The page is given the text as the specification stores it, not as its edit shows it. Without an
// action the lookup gets a null specification.
void CExternalActionWindow::ShowFoundText(const CActionMatch& match) {
    CActionItem* item = GetActionItem();
    if (current_ != nullptr)
        current_->ShowFoundText(
            match, StoredPropertyText(item ? item->GetSpecification() : nullptr, match.GetPropertyId()));
}

bool CExternalActionWindow::ReplaceFoundText(const CActionMatch& match, const QString& wholeText,
                                             const QString& replacement) {
    // Without a current page there is no control to put the text in, so the replacement is refused
    // with a message id.
    if (current_ == nullptr) return RefuseReplacement(ActionIds::IDS_REPLACE_NOT_SHOWN);
    return current_->ReplaceFoundText(match, wholeText, replacement);
}

void CExternalActionWindow::EnableControls() {
    typeList_->setEnabled(IsEditable());
    // All pages are set, not just the current one, because ShowCurrentView enables a page but does
    // not touch its controls.
    for (CExternalActionView* view : views_) view->EnableControls(IsEditable());
    // The current page stays enabled even when the action is not editable; its controls are what
    // is switched off.
    if (current_ != nullptr) current_->setEnabled(true);
}
