// fuzz-links: vessa_projects
// fuzz-fixtures: projects
// Reads arbitrary bytes as a project file into the Project pane and writes the tree back: what the writer
// gives must read back into a tree that writes the same bytes, or the reader must refuse the input (not a
// project file, or damaged and never written). Seeds: the project files of tests/fixtures and, in
// corpus/ProjectFileReader/, one with texts in windows-1252 and LF line ends and one of nested folders.
#include "platform/MessageBox.h"
#include "projects/ProjectView.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {

QString& ProjectPath() {
    static QTemporaryDir folder;
    static QString path = folder.filePath(QStringLiteral("fuzz.vep"));
    return path;
}

bool WriteInput(const QByteArray& bytes) {
    QFile file(ProjectPath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The bytes the pane writes for the file it read; null when it refused the file. The panes live for the
// whole run: each opening closes the project read before.
QByteArray ReadAndWrite(CProjectView& view, const QByteArray& input) {
    if (!WriteInput(input)) abort();
    if (!view.OpenProjectFile(ProjectPath()) || view.IsReadOnlyProject()) return QByteArray();
    return view.ProjectBytes();
}

CProjectView& Pane(int which) {
    static CProjectView* const panes[] = {new CProjectView, new CProjectView};
    return *panes[which];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Fonts from files rather than fontconfig, which loses memory at its first lookup.
    qputenv("QT_QPA_PLATFORM", "minimal:freetype");
    // Never destroyed: it must outlive the panes, which live until the process ends.
    new QApplication(*argc, *argv);
    SetMessageBoxResponder([](const MessageBoxRequest&) { return IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray written = ReadAndWrite(Pane(0), input);
    if (written.isNull()) return 0;
    if (ReadAndWrite(Pane(1), written) != written) abort();
    return 0;
}
