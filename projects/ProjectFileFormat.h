#pragma once

// The project file's format apart from the Project pane, which shows and edits what it reads: reading the
// bytes of a project file into its properties and tree, and writing them back. Every text stays the bytes
// it was read from; the pane decides how to show them.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The version the writer always writes: 2.0.
constexpr uint32_t kProjectFormatVersion = 0x20000;

// The file begins with the first header line.
bool StartsAsProjectFile(const QByteArray& bytes);
// The first lines of every project file, ending their lines with lineEnd.
QByteArray ProjectHeaderBytes(const QByteArray& lineEnd);
// The version a "#Format" value names; below 2.0 it is 2.0.
uint32_t ParseProjectFormatVersion(QString value);

// Reads a project text (one character per byte of the file) entry by entry from the front. Where each
// marker next stands is kept and looked for again only once the reading has passed it, so a whole file is
// read in one pass.
class ProjectEntryReader {
  public:
    explicit ProjectEntryReader(const QString& text) : text_(text) { next_.fill(-1); }

    // Consumes the next entry; true while one was found. A property gives its name and value (the name
    // "#Format" for the format line); a folder its label; a file its name and path; a folder's end nothing.
    bool ReadEntry(QString& name, QString& value, bool* isProperty = nullptr);
    // Consumes the "EXPANDED=" line that follows a folder's label; true for "TRUE".
    bool ReadExpandedLine();
    // No entry follows the reading position.
    bool AtEnd();
    qsizetype Position() const { return at_; }

  private:
    enum Marker { kBeginMarker, kEndMarker, kPropMarker, kFormatMarker, kSourceMarker, kMarkerCount };
    qsizetype MarkerPosition(Marker marker);
    Marker EarliestMarker(qsizetype* at);
    void ReadPropertyLine(qsizetype at, bool isFormat, QString& name, QString& value);

    const QString& text_;
    qsizetype at_ = 0;
    // The next position of each marker at or after the reading position; the text's size for none.
    std::array<qsizetype, kMarkerCount> next_;
};

// A folder or a file of the project's tree, with the bytes of its label (a folder's) or path (a file's).
struct ProjectNode {
    bool folder = false;
    QByteArray stored;
    bool expanded = false;
    std::vector<ProjectNode> children;
};

// What a project file holds, and the form it was written in.
struct ProjectFileContents {
    uint32_t formatVersion = kProjectFormatVersion;
    // Names and values of the "#Prop" lines, in file order.
    std::vector<std::pair<QByteArray, QByteArray>> properties;
    // The folders and files under the project's root, in file order.
    std::vector<ProjectNode> nodes;
    QByteArray lineEnd = "\r\n";
    bool endsWithNul = true;
    // Reading stopped at a damaged entry or with a folder left open: what follows is not the project.
    bool damaged = false;
};

// The contents of a file's bytes (those of a file that StartsAsProjectFile); whatever follows its first
// NUL is no part of it.
ProjectFileContents ReadProjectFile(QByteArray bytes);
// The bytes the writer gives for the contents; their format version is always kProjectFormatVersion.
QByteArray WriteProjectFile(const ProjectFileContents& contents);
