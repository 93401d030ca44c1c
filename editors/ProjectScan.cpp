/*
 * Tells which files hold a match without opening a window for them. Both scans build an engine of
 * their own, whose stop check watches the job's flag, and ask FileHoldsMatch about one file after
 * another; it reads a text file whole, or an application file into a temporary document. A file
 * that cannot be read properly counts as a match, so that it gets opened. Once the flag is set an
 * answer means nothing, so the scans test it again after each search.
 */
#include "editors/ProjectScan.h"

#include "editors/FindScopeHelpers.h"
#include "editors/FindSearchEngine.h"
#include "foundation/Text.h"
#include "model/ActionTree.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/ModelStatus.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SearchEngine.h"
#include "model/WatchedReadFile.h"
#include "platform/BackgroundWork.h"
#include "platform/ModelText.h"

#include <QFile>

namespace {

// As the text window searches the file's bytes, in the encoding it would show them in.
bool TextFileHoldsMatch(const std::string& path, CFindSearchEngine& engine) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly)) return true;
    const QByteArray bytes = file.readAll();
    CActionMatch match;
    return engine.FindFirstIn(match, TextOfBytes(bytes), 0, EncodingOf(bytes.constData(), bytes.size())) ==
           CSearchEngine::kFound;
}

// As the file's window searches it: its own texts, then every action's properties.
bool DocumentHoldsMatch(TQueryDocument& document, CFindSearchEngine& engine, const CStopFlag& stop) {
    CActionMatch match;
    for (const DocumentText& property : kDocumentTexts) {
        CText text;
        (document.*property.get)(text);
        if (engine.FindFirst(match, text, 0) == CSearchEngine::kFound) return true;
    }
    ActionTreeNode* root = document.GetRootNode();
    for (ActionTreeNode* node = root; node != nullptr && !stop.IsSet();
         node = NextSpecificationInTree(node, root)) {
        TQuerySpecification* specification = node->specification;
        if (specification == nullptr) continue;
        // The specification is lent the engine for this one search and gives it back before a
        // match can leave the loop.
        specification->SetSearchEngine(&engine);
        match.Reset();
        const int16_t status = specification->FindInProperties(match, 0, 0, 0);
        specification->ClearSearchEngine();
        if (status == CSearchEngine::kFound) return true;
    }
    return false;
}

bool ApplicationFileHoldsMatch(const std::string& path, CFindSearchEngine& engine, const CStopFlag& stop) {
    TDataFile file;
    if (file.Open(CText(path.c_str()), TDataFile::kRead) != model_status::kOk) return true;
    TQueryDocument document;
    const int16_t status =
        ReadApplicationFileWatched(file, document, [&stop](uint32_t, uint32_t) { return !stop.IsSet(); });
    // Tested before the status: a read cut short would otherwise pass for a damaged file and count
    // as a match.
    if (stop.IsSet()) return false;
    // A file the window would refuse, or open with a warning, is left to it.
    if ((status != model_status::kOk && status != model_status::kCorruptStructure) ||
        document.GetReadFault() != ReadFault::kNone ||
        document.GetVersionNumber() == kPreviousVersionFormat || !document.GetTreeRefusals().empty())
        return true;
    // A status of kCorruptStructure gets here too, provided no read fault, previous format or tree
    // refusal came with it.
    return DocumentHoldsMatch(document, engine, stop);
}

// The engine a scan searches with: a stop of the scan also ends a search inside a long text.
void PrepareScanEngine(CFindSearchEngine& engine, const ProjectScanPattern& pattern, const CStopFlag& stop) {
    engine.SetFindText(pattern.text, pattern.ignoreCase, pattern.regularExpression);
    // The check keeps a reference, so the flag has to outlive every search of this engine.
    engine.SetStopCheck([&stop] { return stop.IsSet(); });
}

}  // namespace

bool FileHoldsMatch(const ProjectScanFile& file, CFindSearchEngine& engine, const CStopFlag& stop) {
    // A shown file answers false whatever it holds: FirstFileWithMatch passes over it, and
    // NewFilesToReplace takes it without asking.
    if (file.shown) return false;
    return file.kind == ProjectFileKind::ApplicationFile ? ApplicationFileHoldsMatch(file.path, engine, stop)
                                                         : TextFileHoldsMatch(file.path, engine);
}

FilesToReplace NewFilesToReplace(const ProjectScanList& files, std::unordered_set<std::string>& covered,
                                 const ProjectScanPattern& pattern, const CStopFlag& stop) {
    // A file the project lists twice is gone through twice, as the project lists it.
    std::vector<int32_t> added;
    // The paths are covered in a second loop, or a path listed twice would hide itself: with files
    // a, b, a and b covered already, added is 0 and 2.
    for (size_t index = 0; index < files.size(); ++index)
        if (!covered.contains(files[index].path)) added.push_back(int32_t(index));
    for (const int32_t index : added) covered.insert(files[size_t(index)].path);
    CFindSearchEngine engine;
    PrepareScanEngine(engine, pattern, stop);
    // This tells of new paths, not of matches: it stays true when none of the new files holds one.
    FilesToReplace found{{}, !added.empty()};
    for (const int32_t index : added) {
        if (stop.IsSet()) break;
        const ProjectScanFile& file = files[size_t(index)];
        if (file.shown || (FileHoldsMatch(file, engine, stop) && !stop.IsSet()))
            found.indices.push_back(index);
    }
    return found;
}

int32_t FirstFileWithMatch(const ProjectScanList& files, size_t from, const ProjectScanPattern& pattern,
                           const CStopFlag& stop) {
    CFindSearchEngine engine;
    PrepareScanEngine(engine, pattern, stop);
    for (size_t index = from; index < files.size(); ++index) {
        if (stop.IsSet()) return -1;
        if (FileHoldsMatch(files[index], engine, stop)) return stop.IsSet() ? -1 : int32_t(index);
    }
    return int32_t(files.size());
}
