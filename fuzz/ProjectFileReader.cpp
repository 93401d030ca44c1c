// fuzz-links: project_file
// fuzz-fixtures: projects
// Reads arbitrary bytes as a project file and writes what was read: what the writer gives must read back
// whole, into contents that write the same bytes, or the reader must refuse the input (not a project file,
// or damaged and never written). Seeds: the project files of tests/fixtures and, in
// corpus/ProjectFileReader/, one with texts in windows-1252 and LF line ends and one of nested folders.
#include "projects/ProjectFileFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!StartsAsProjectFile(input)) return 0;
    const ProjectFileContents read = ReadProjectFile(input);
    if (read.damaged) return 0;
    const QByteArray written = WriteProjectFile(read);
    const ProjectFileContents again = ReadProjectFile(written);
    if (again.damaged || WriteProjectFile(again) != written) abort();
    return 0;
}
