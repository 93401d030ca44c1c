#pragma once

// Find in project and Replace All over it look through the project's files that no window shows off the UI
// thread: only a file that holds a match is opened in a window, where the search goes on and shows it.

#include "platform/BackgroundWork.h"
#include "shell/services/ProjectServices.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class CFindSearchEngine;

struct ProjectScanFile {
    std::string path;
    ProjectFileKind kind = ProjectFileKind::ApplicationFile;
    // A window shows the file: the search looks at the window, not at the file.
    bool shown = false;
};

// What the search looks for, as the dialog's boxes gave it.
struct ProjectScanPattern {
    QString text;
    bool ignoreCase = false;
    bool regularExpression = false;
};

// Whether the file's texts, those the dialog searches once the file shows in a window, hold a match. A file
// that cannot be read counts as holding one: its window reports why, as it would without the scan.
bool FileHoldsMatch(const ProjectScanFile& file, CFindSearchEngine& engine, const CStopFlag& stop);

// The project's files as Find in project and Replace All list them, a slice at a time: the list grows
// without moving the files listed before.
using ProjectScanList = std::deque<ProjectScanFile>;

// A list of a large project's files is freed off the UI thread.
template <typename List>
void FreeOffUiThread(std::shared_ptr<List>& list) {
    if (list) CBackgroundJobs::Launch([list = std::move(list)]() mutable { list.reset(); });
}

// The files Replace All over the project goes through among those listed: the indices, in order, of the
// files a window shows and of those that hold a match, among the files whose paths were not covered yet
// (those covered now). Any tells whether there were such files. Stopped, those found until then.
struct FilesToReplace {
    std::vector<int32_t> indices;
    bool any = false;
};
FilesToReplace NewFilesToReplace(const ProjectScanList& files, std::unordered_set<std::string>& covered,
                                 const ProjectScanPattern& pattern, const CStopFlag& stop);

// The index of the first file from `from` on that holds a match, files.size() when none does; -1 when
// stopped first.
int32_t FirstFileWithMatch(const ProjectScanList& files, size_t from, const ProjectScanPattern& pattern,
                           const CStopFlag& stop);
