#pragma once

// Find in project looks through the project's files that no window shows off the UI thread: only a file
// that holds a match is opened in a window, where the search goes on and shows it.

#include "shell/services/ProjectServices.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class CFindSearchEngine;
class CStopFlag;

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

// The indices of the files that hold a match, in order; stopped, those found until then.
std::vector<int32_t> FilesWithMatch(const std::vector<ProjectScanFile>& files,
                                    const ProjectScanPattern& pattern, const CStopFlag& stop);

// The project's files as Find in project lists them, a slice at a time: the list grows without moving the
// files listed before.
using ProjectScanList = std::deque<ProjectScanFile>;

// The index of the first file from `from` on that holds a match, files.size() when none does; -1 when
// stopped first.
int32_t FirstFileWithMatch(const ProjectScanList& files, size_t from, const ProjectScanPattern& pattern,
                           const CStopFlag& stop);
