#include "platform/FileDialog.h"

#include "platform/NestedLoop.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A file dialog is a window of its own: it takes the activation and the focus while it is open, and when it
// closes the window system may give them back to no window at all. The window that asked is made active
// again, with its active child window and focused control as they were, so its keys and shortcuts work at
// once.
class FocusGivenBack {
  public:
    FocusGivenBack() : focused_(QApplication::focusWidget()) {}
    ~FocusGivenBack() {
        if (!focused_ || !focused_->isVisible()) return;
        focused_->window()->activateWindow();
        for (QWidget* widget = focused_; widget != nullptr; widget = widget->parentWidget()) {
            if (auto* child = qobject_cast<QMdiSubWindow*>(widget)) {
                if (child->mdiArea() != nullptr) child->mdiArea()->setActiveSubWindow(child);
                break;
            }
        }
        focused_->setFocus(Qt::ActiveWindowFocusReason);
    }
    FocusGivenBack(const FocusGivenBack&) = delete;
    FocusGivenBack& operator=(const FocusGivenBack&) = delete;

  private:
    QPointer<QWidget> focused_;
};

FileDialogResponder& FileDialogAnswerer() {
    static FileDialogResponder responder;
    return responder;
}

// The names typed in the dialog's name box, as the dialog reads them ("a" "b" for several), made
// absolute in its folder.
QStringList TypedPaths(const QFileDialog& dialog) {
    const auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr || nameBox->text().isEmpty()) return {};
    const QString text = nameBox->text();
    QStringList names;
    if (!text.contains(u'"')) {
        names << text;
    } else {
        const QStringList parts = text.split(u'"');
        for (qsizetype index = 1; index < parts.size(); index += 2) names << parts[index];
    }
    QStringList paths;
    for (const QString& name : names)
        if (!name.isEmpty()) paths << QDir::cleanPath(dialog.directory().absoluteFilePath(name));
    return paths;
}

// What the user chose in an Open dialog. With names typed beside a selection the dialog keeps only those
// its filter shows; a typed name of another type that names an existing file was chosen all the same.
QStringList ChosenPaths(const QFileDialog& dialog) {
    QStringList paths = dialog.selectedFiles();
    if (dialog.fileMode() != QFileDialog::ExistingFiles) return paths;
    for (const QString& typed : TypedPaths(dialog))
        if (QFileInfo(typed).isFile() && !paths.contains(typed)) paths << typed;
    return paths;
}

}  // namespace

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
    FileDialogResponder previous = std::move(FileDialogAnswerer());
    FileDialogAnswerer() = std::move(responder);
    return previous;
}

FileDialogResult RunFileDialog(const FileDialogRequest& request, QWidget* owner) {
    if (owner == nullptr) owner = MainWindow();
    const bool owned = owner != nullptr;
    const QPointer<QWidget> open(owner);
    FileDialogResult gone;
    gone.ownerGone = true;
    const FocusGivenBack focus;
    const CNestedLoop choosing;
    if (FileDialogAnswerer()) {
        FileDialogResult result = FileDialogAnswerer()(request);
        return owned && open == nullptr ? gone : result;
    }
    // On the heap: the owner frees the dialog with it when it closes while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(owner, request.title, request.folder);
    dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.open)
        dialog->setFileMode(request.multiple    ? QFileDialog::ExistingFiles
                            : request.mustExist ? QFileDialog::ExistingFile
                                                : QFileDialog::AnyFile);
    dialog->setNameFilters(request.filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog->selectNameFilter(request.filters[request.selectedFilter]);
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog->selectFile(request.fileName);
    const int answer = dialog->exec();
    if (dialog.isNull() || (owned && open == nullptr)) return gone;
    FileDialogResult result;
    result.accepted = answer == QDialog::Accepted;
    if (result.accepted) {
        result.paths = ChosenPaths(*dialog);
        result.selectedFilter = int(request.filters.indexOf(dialog->selectedNameFilter()));
    }
    delete dialog.data();
    return result;
}

QString MakeFileFilter(const QString& name, const QString& patterns) {
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QString label = name;
    label.remove(trailingPatterns);
    QStringList list = patterns.split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    return QStringLiteral("%1 (%2)").arg(label, list.join(QLatin1Char(' ')));
}

QStringList ParseFileFilters(const QString& filterString) {
    QStringList parts = filterString.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype index = 0; index + 1 < parts.size(); index += 2) {
        if (parts[index].isEmpty()) break;
        filters << MakeFileFilter(parts[index], parts[index + 1]);
    }
    return filters;
}

namespace {

// The freedesktop opener: it hands a file or address to the program the desktop chose for it.
constexpr char kDesktopOpener[] = "xdg-open";

DesktopOpenResponder& OpenResponder() {
    static DesktopOpenResponder responder;
    return responder;
}

}  // namespace

DesktopOpenResponder SetDesktopOpenResponder(DesktopOpenResponder responder) {
    DesktopOpenResponder previous = std::move(OpenResponder());
    OpenResponder() = std::move(responder);
    return previous;
}

bool OpenWithDesktop(const QString& pathOrUrl, DesktopOpenFailure onFailure) {
    if (OpenResponder()) return OpenResponder()(pathOrUrl);
    QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath())
                                            : QUrl::fromUserInput(pathOrUrl);
    if (!url.isValid()) return false;
    // No parent and no wait: deleting a running QProcess kills it, and the opener may still be running
    // the browser it started when the editor exits. It is deleted once it has ended.
    auto* opener = new QProcess;
    const auto fail = [opener, onFailure](const QString& reason) {
        if (onFailure) onFailure(reason);
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::finished, [opener, fail](int code, QProcess::ExitStatus status) {
        if (status == QProcess::NormalExit && code == 0)
            opener->deleteLater();
        else
            fail(QStringLiteral("(%1: %2)").arg(QLatin1String(kDesktopOpener),
                                               status == QProcess::NormalExit
                                                   ? QStringLiteral("status %1").arg(code)
                                                   : opener->errorString()));
    });
    QObject::connect(opener, &QProcess::errorOccurred, [opener, fail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("(%1: %2)").arg(QLatin1String(kDesktopOpener), opener->errorString()));
    });
    opener->start(QLatin1String(kDesktopOpener), {url.toString(QUrl::FullyEncoded)});
    return true;
}
