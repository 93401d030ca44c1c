#include "platform/FileDialog.h"

#include "platform/WindowMessages.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

FileDialogResponder& Responder() {
    static FileDialogResponder responder;
    return responder;
}

}  // namespace

FileDialogResponder SetFileDialogResponder(FileDialogResponder responder) {
    FileDialogResponder previous = std::move(Responder());
    Responder() = std::move(responder);
    return previous;
}

FileDialogResult RunFileDialog(const FileDialogRequest& request, QWidget* parent) {
    if (Responder()) return Responder()(request);
    QFileDialog dialog(parent ? parent : MainWindow(), request.title, request.folder);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.open)
        dialog.setFileMode(request.multiple    ? QFileDialog::ExistingFiles
                           : request.mustExist ? QFileDialog::ExistingFile
                                               : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (request.selectedFilter >= 0 && request.selectedFilter < request.filters.size())
        dialog.selectNameFilter(request.filters[request.selectedFilter]);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    FileDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    if (result.accepted) {
        result.paths = dialog.selectedFiles();
        result.selectedFilter = int(request.filters.indexOf(dialog.selectedNameFilter()));
    }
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

bool OpenWithDesktop(const QString& pathOrUrl) {
    if (OpenResponder()) return OpenResponder()(pathOrUrl);
    QUrl url = QFileInfo::exists(pathOrUrl) ? QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath())
                                            : QUrl::fromUserInput(pathOrUrl);
    return url.isValid() && QDesktopServices::openUrl(url);
}
