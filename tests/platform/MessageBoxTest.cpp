#include "platform/MessageBox.h"

#include "platform/FileDialog.h"
#include "platform/OwnedDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <functional>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

namespace {

// A style that puts icons on dialog buttons, as some desktops' styles do.
class IconButtonsStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

TEST(MessageBoxTest, ButtonsCarryNoIconsEvenWhereTheStyleAddsThem) {
    const QString styleName = QApplication::style()->name();
    QApplication::setStyle(new IconButtonsStyle(QStyleFactory::create(styleName)));
    int iconsShown = -1;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        iconsShown = 0;
        for (QAbstractButton* button : box->buttons()) iconsShown += button->icon().isNull() ? 0 : 1;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    EXPECT_EQ(AskFor(nullptr, QStringLiteral("Save the changes?"), MB_YESNOCANCEL), IDCANCEL);
    QApplication::setStyle(QStyleFactory::create(styleName));
    EXPECT_EQ(iconsShown, 0) << "No and Cancel would share one icon";
}

// Enter answers the button the style names as default, the first one otherwise.
TEST(MessageBoxTest, EnterAnswersTheDefaultButton) {
    const struct {
        uint32_t style;
        int answer;
    } cases[] = {
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_OK, IDOK},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &enter);
            }
        });
        EXPECT_EQ(AskFor(nullptr, QStringLiteral("Remove it?"), c.style | MB_ICONQUESTION), c.answer)
            << c.style;
    }
}

// A box with a check box shows it as offered and hands back what the user ticked, after either answer.
TEST(MessageBoxTest, CheckBoxStateIsReadBackAfterEitherAnswer) {
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        MessageBoxCheck check{QStringLiteral("&Apply to all"), true};
        QString shownText;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->checkBox() == nullptr) return;
            shownText = box->checkBox()->text();
            box->checkBox()->setChecked(true);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
        });
        const std::optional<int> answer =
            AskFor(nullptr, QStringLiteral("Convert it?"), MB_YESNO, QString(), &check);
        EXPECT_EQ(answer, key == Qt::Key_Return ? IDYES : IDNO);
        EXPECT_EQ(shownText, "&Apply to all");
        EXPECT_TRUE(check.checked) << key;
    }
    MessageBoxCheck disabled{QStringLiteral("&Apply to all"), false};
    bool enabled = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->checkBox() == nullptr) return;
        enabled = box->checkBox()->isEnabled();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    EXPECT_EQ(AskFor(nullptr, QStringLiteral("Convert it?"), MB_YESNO, QString(), &disabled), IDNO);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(disabled.checked);
}

// The window a question belongs to can close while the question is open (a deferred close run by the
// box's own event loop): the box goes with it, once, the question has no answer, and its check box is not
// read from the box gone.
TEST(MessageBoxTest, AWindowClosedWhileItsQuestionIsOpenLeavesItUnanswered) {
    for (const uint32_t style : {MB_YESNO, MB_YESNOCANCEL, MB_OKCANCEL, MB_OK}) {
        auto* window = new QWidget;
        QPointer<QWidget> closing = window;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            asked = QApplication::activeModalWidget() != nullptr;
            closing->deleteLater();
        });
        MessageBoxCheck check{QStringLiteral("&Apply to all"), false};
        EXPECT_EQ(AskFor(window, QStringLiteral("Convert it?"), style, QString(), &check), std::nullopt)
            << style;
        EXPECT_TRUE(asked);
        EXPECT_TRUE(closing.isNull());
        EXPECT_FALSE(check.checked);
    }
}

// Every kind of question a window asks, a message box, a notice, an owned dialog and a file dialog, shown or
// answered by a responder: the owner closing while it is open is an answer of its own, never Cancel, and
// Cancel is never the owner gone.
TEST(MessageBoxTest, EveryKindOfQuestionTellsItsOwnerGoneApartFromCancel) {
    struct Outcome {
        bool gone;
        bool cancelled;
    };
    const struct {
        const char* kind;
        bool responded;  // a responder can answer it
        std::function<Outcome(QWidget* owner)> ask;
    } kinds[] = {
        {"message box", true,
         [](QWidget* owner) {
             const std::optional<int> answer = AskFor(owner, QStringLiteral("Delete it?"), MB_YESNOCANCEL);
             return Outcome{!answer.has_value(), answer == IDCANCEL};
         }},
        // A notice has one button: read and dismissed is its Cancel.
        {"notice", true,
         [](QWidget* owner) {
             const bool open = NoticeFor(owner, QStringLiteral("Nothing was found."), MB_ICONINFORMATION);
             return Outcome{!open, open};
         }},
        {"owned dialog", false,
         [](QWidget* owner) {
             COwnedDialog<QDialog> dialog(owner);
             const std::optional<int> result = dialog.Exec();
             return Outcome{!result.has_value(), result == QDialog::Rejected};
         }},
        {"file dialog", true,
         [](QWidget* owner) {
             FileDialogRequest request;
             request.title = QStringLiteral("Open");
             const FileDialogResult result = RunFileDialog(request, owner);
             return Outcome{result.ownerGone, !result.ownerGone && !result.accepted};
         }},
    };
    const auto escape = [] {
        if (QWidget* open = QApplication::activeModalWidget()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(open, &press);
        }
    };
    for (const auto& each : kinds) {
        SCOPED_TRACE(each.kind);
        for (const bool responder : {false, true}) {
            if (responder && !each.responded) continue;
            SCOPED_TRACE(responder ? "answered by a responder" : "shown");
            auto* owner = new QWidget;
            const QPointer<QWidget> closing(owner);
            // The responders answer as a user who went on after the window closed: Yes, a file chosen.
            const MessageBoxResponder boxes = SetMessageBoxResponder(
                responder ? MessageBoxResponder([&](const MessageBoxRequest&) {
                    delete closing.data();
                    return IDYES;
                })
                          : MessageBoxResponder());
            const FileDialogResponder files = SetFileDialogResponder(
                responder ? FileDialogResponder([&](const FileDialogRequest&) {
                    delete closing.data();
                    return FileDialogResult{true, {QStringLiteral("/tmp/chosen")}, 0};
                })
                          : FileDialogResponder());
            if (!responder) QTimer::singleShot(0, [&] { closing->deleteLater(); });
            const Outcome gone = each.ask(owner);
            EXPECT_TRUE(closing.isNull());
            EXPECT_TRUE(gone.gone);
            EXPECT_FALSE(gone.cancelled);
            SetMessageBoxResponder(boxes);
            SetFileDialogResponder(files);
        }
        QWidget owner;
        QTimer::singleShot(0, escape);
        const Outcome cancelled = each.ask(&owner);
        EXPECT_FALSE(cancelled.gone);
        EXPECT_TRUE(cancelled.cancelled);
    }
}

}  // namespace
