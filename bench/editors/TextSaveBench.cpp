// Saving a text file from its window: the longest stretch of the UI thread from Save until the window has
// heard that the file is written, beside the same bytes written in one piece (a replacement file, fsync and
// rename) on the UI thread, as the save did before. 1, 4 and 16 MiB; the two take turns at going first.

#include "bench/BenchClock.h"
#include "bench/BesidePeer.h"
#include "bench/PrivateFolder.h"
#include "bench/RawWrite.h"
#include "bench/UiStretch.h"
#include "editors/TextEditDocument.h"
#include "editors/TextEditView.h"
#include "editors/TextEditWindow.h"
#include "platform/BackgroundWork.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

QString WriteFile(const char* name, qsizetype bytes) {
    const QString path = QString::fromStdString(PrivateBenchFolder() + '/' + name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return QString();
    const QByteArray line = "<p>Some text of a page, line after line, as a large page holds it.</p>\r\n";
    for (qsizetype written = 0; written < bytes; written += line.size()) file.write(line);
    return path;
}

// The text file open in its view, as the window shows it.
struct OpenText {
    explicit OpenText(const QString& path) {
        document.OnOpenDocument(path);
        document.SetPathName(path, false);
        document.AddView(view);
        view->OnInitialUpdate();
    }
    ~OpenText() {
        document.RemoveView(view);
        delete view;
    }
    CTextEditDocument document;
    CTextEditView* view = new CTextEditView;
};

// One character typed, then Save: the longest piece of UI-thread work until the write is through.
double LongestStretchOfSave(OpenText& open) {
    CTextEditWindow& editor = *open.document.Editor();
    editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 0L);
    editor.ReplaceSelectionChecked(QStringLiteral("x"));
    double longest = Seconds([&] { benchmark::DoNotOptimize(open.document.DoFileSave()); });
    return std::max(longest, LongestPassUntil([&] { return !open.document.IsWriting(); }));
}

void BM_LongestUiStretchOfTextFileSave(benchmark::State& state) {
    SetMessageBoxResponder([&state](const MessageBoxRequest& request) {
        state.SkipWithError(request.text.toStdString().c_str());
        return IDOK;
    });
    const qsizetype size = state.range(0) << 20;
    const QString path = WriteFile("saved.htm", size);
    const QString peerPath = WriteFile("raw.htm", size);
    if (path.isEmpty() || peerPath.isEmpty()) {
        state.SkipWithError("the files could not be written");
        return;
    }
    OpenText open(path);
    QByteArray bytes;
    if (open.document.Editor() == nullptr || !open.document.Editor()->FileBytes(&bytes)) {
        state.SkipWithError("the text did not open");
        return;
    }
    const QByteArray peerName = QFile::encodeName(peerPath);
    const auto rawWrite = [&] {
        return RawWriteSeconds(peerName.constData(), bytes.constData(), size_t(bytes.size()));
    };
    RunBesidePeer(
        state, [&] { return LongestStretchOfSave(open); }, rawWrite);
    CBackgroundJobs::StopAndWait(std::chrono::seconds(10));
}
BENCHMARK(BM_LongestUiStretchOfTextFileSave)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
