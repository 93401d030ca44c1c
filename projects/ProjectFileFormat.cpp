#include "projects/ProjectFileFormat.h"

#include "shell/ProjectPaths.h"

#include <cstdlib>

namespace {

const QString kFirstHeaderLine = QStringLiteral("#Ostramend Vessa Editor Project File");
const QString kSecondHeaderLine = QStringLiteral("#Ostramend Vessa Editor Generated File");
const QString kBeginFolder = QStringLiteral("#Begin Folder \"");
const QString kEndFolder = QStringLiteral("#End Folder");
const QString kProp = QStringLiteral("#Prop ");
const QString kFormat = QStringLiteral("#Format");
const QString kSource = QStringLiteral("SOURCE=");
const QString kVersion = QStringLiteral("Version");
const QString kCrLf = QStringLiteral("\r\n");

// The length of the line end at the position: CR LF, or LF alone as other tools write it; 0 for none.
int LineEndAt(const QString& text, qsizetype at) {
    if (QStringView(text).mid(at, 2) == kCrLf) return 2;
    return at < text.size() && text[at] == u'\n' ? 1 : 0;
}

// The first place at or after from where the marker stands right before a line end; -1 for none.
qsizetype FindBeforeLineEnd(const QString& text, const QString& marker, qsizetype from, int* endLength) {
    for (qsizetype at = text.indexOf(marker, from); at >= 0; at = text.indexOf(marker, at + 1)) {
        if (const int length = LineEndAt(text, at + marker.size())) {
            *endLength = length;
            return at;
        }
    }
    return -1;
}

// A property line whose name begins with "Version" is read whole as the name: such a name has no value.
bool IsNameToLineEnd(QStringView part) {
    return part.startsWith(kVersion, Qt::CaseInsensitive);
}

uint32_t SixteenBits(const QString& number) {
    return uint32_t(atoi(number.toLatin1().constData())) & 0xFFFF;
}

// Adds a file's or folder's entries, and those of a folder's subtree, to out.
void WriteNode(const ProjectNode& node, const QByteArray& lineEnd, QByteArray& out) {
    if (!node.folder) {
        out +=
            "#Begin Source File" + lineEnd + "SOURCE=" + node.stored + lineEnd + "#End Source File" + lineEnd;
        return;
    }
    out += "#Begin Folder \"" + node.stored + '"' + lineEnd +
           "EXPANDED=" + (node.expanded ? "TRUE" : "FALSE") + lineEnd;
    for (const ProjectNode& child : node.children) WriteNode(child, lineEnd, out);
    out += "#End Folder" + lineEnd;
}

}  // namespace

qsizetype ProjectEntryReader::MarkerPosition(Marker marker) {
    qsizetype& next = next_[marker];
    if (next >= at_) return next;
    static const QString* const kTexts[kMarkerCount] = {&kBeginFolder, nullptr, &kProp, &kFormat, &kSource};
    int endLength = 0;
    next = marker == kEndMarker ? FindBeforeLineEnd(text_, kEndFolder, at_, &endLength)
                                : text_.indexOf(*kTexts[marker], at_);
    if (next < 0) next = text_.size();
    return next;
}

// The earliest marker after the reading position; kMarkerCount when none follows.
ProjectEntryReader::Marker ProjectEntryReader::EarliestMarker(qsizetype* at) {
    Marker earliest = kMarkerCount;
    *at = text_.size();
    for (int marker = 0; marker < kMarkerCount; ++marker)
        if (const qsizetype position = MarkerPosition(Marker(marker)); position < *at) {
            *at = position;
            earliest = Marker(marker);
        }
    return earliest;
}

void ProjectEntryReader::ReadPropertyLine(qsizetype at, bool isFormat, QString& name, QString& value) {
    qsizetype lineEnd = text_.indexOf(u'\n', at);
    if (lineEnd < 0) lineEnd = text_.size();
    at_ = lineEnd;
    // Only the line end's carriage returns go: a value's own trailing blanks are the value's.
    qsizetype end = lineEnd;
    while (end > at && text_[end - 1] == u'\r') --end;
    const QString line = text_.mid(at, end - at);
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0) return;
    const QString part = line.mid(blank + 1);
    if (!IsNameToLineEnd(part)) {
        const qsizetype nameEnd = part.indexOf(u' ');
        name = nameEnd < 0 ? part : part.left(nameEnd);
        value = nameEnd < 0 ? QString() : part.mid(nameEnd + 1);
    } else if (isFormat) {
        name = kFormat;
        value = part;
    } else {
        name = part;
    }
}

bool ProjectEntryReader::ReadEntry(QString& name, QString& value, bool* isProperty) {
    name.clear();
    value.clear();
    if (isProperty) *isProperty = false;
    qsizetype at = 0;
    int endLength = 0;
    switch (EarliestMarker(&at)) {
        case kMarkerCount:
            return false;
        case kPropMarker:
        case kFormatMarker:
            ReadPropertyLine(at, QStringView(text_).mid(at, kFormat.size()) == kFormat, name, value);
            if (isProperty) *isProperty = true;
            return true;
        case kBeginMarker: {
            const qsizetype start = at + kBeginFolder.size();
            const qsizetype quote = FindBeforeLineEnd(text_, QStringLiteral("\""), start, &endLength);
            if (quote < 0) return false;
            name = text_.mid(start, quote - start);
            at_ = quote + 1 + endLength;
            return !name.isEmpty();
        }
        case kEndMarker:
            at_ = at + kEndFolder.size() + LineEndAt(text_, at + kEndFolder.size());
            return true;
        case kSourceMarker: {
            const qsizetype start = at + kSource.size();
            const qsizetype lineFeed = text_.indexOf(u'\n', start);
            if (lineFeed < 0) return false;
            value = text_.mid(start, lineFeed - start);
            // Every carriage return before the line feed: one left in the path would be written back
            // before a line end of LF alone and read as that line end's.
            while (value.endsWith(u'\r')) value.chop(1);
            at_ = lineFeed + 1;
            name = GetFileNameFromPath(value);
            if (name.isEmpty()) value.clear();
            return !name.isEmpty();
        }
    }
    return false;
}

bool ProjectEntryReader::ReadExpandedLine() {
    for (const char* state : {"TRUE", "FALSE"}) {
        const QString line = QStringLiteral("EXPANDED=") + QLatin1String(state);
        if (!QStringView(text_).mid(at_).startsWith(line, Qt::CaseInsensitive)) continue;
        if (const int endLength = LineEndAt(text_, at_ + line.size())) {
            at_ += line.size() + endLength;
            return line.endsWith(QLatin1String("TRUE"));
        }
    }
    return false;
}

bool ProjectEntryReader::AtEnd() {
    qsizetype at = 0;
    return EarliestMarker(&at) == kMarkerCount;
}

bool StartsAsProjectFile(const QByteArray& bytes) {
    return bytes.startsWith(kFirstHeaderLine.toLatin1());
}

QByteArray ProjectHeaderBytes(const QByteArray& lineEnd) {
    return kFirstHeaderLine.toLatin1() + lineEnd + kSecondHeaderLine.toLatin1() + lineEnd +
           "#Format Version " + QByteArray::number(kProjectFormatVersion >> 16) + '.' +
           QByteArray::number(0) + lineEnd + lineEnd;
}

uint32_t ParseProjectFormatVersion(QString value) {
    value = value.trimmed();
    if (value.startsWith(kVersion, Qt::CaseInsensitive)) value = value.mid(kVersion.size() + 1);
    const qsizetype period = value.indexOf(u'.');
    const uint32_t version = period < 0
                                 ? SixteenBits(value) << 16
                                 : SixteenBits(value.left(period)) << 16 | SixteenBits(value.mid(period + 1));
    return (version >> 16) < 2 ? kProjectFormatVersion : version;
}

ProjectFileContents ReadProjectFile(QByteArray bytes) {
    ProjectFileContents contents;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) bytes.truncate(nul);
    // A change is written in the form the file has: its line ends, and its closing NUL when it had one.
    contents.lineEnd = bytes.mid(kFirstHeaderLine.size(), 1) == "\n" ? "\n" : "\r\n";
    contents.endsWithNul = nul >= 0;
    // The project file holds bytes: each character of the text read stands for one byte.
    const QString text = QString::fromLatin1(bytes);
    ProjectEntryReader reader(text);
    // The children of the root and of each folder still open. A folder's children are filled while it is
    // the last one open: nothing is added to the lists below it meanwhile, which keeps it where it is.
    std::vector<std::vector<ProjectNode>*> open{&contents.nodes};
    QString name, value;
    bool isProperty = false;
    while (reader.ReadEntry(name, value, &isProperty)) {
        if (isProperty) {
            if (name == kFormat)
                contents.formatVersion = ParseProjectFormatVersion(value);
            else if (!name.isEmpty())
                contents.properties.emplace_back(name.toLatin1(), value.toLatin1());
        } else if (!name.isEmpty() && !value.isEmpty()) {
            open.back()->push_back(ProjectNode{false, value.toLatin1(), false, {}});
        } else if (!name.isEmpty()) {
            open.back()->push_back(ProjectNode{true, name.toLatin1(), reader.ReadExpandedLine(), {}});
            open.push_back(&open.back()->back().children);
        } else if (open.size() > 1) {
            open.pop_back();
        }
    }
    contents.damaged = !reader.AtEnd() || open.size() > 1;
    return contents;
}

QByteArray WriteProjectFile(const ProjectFileContents& contents) {
    QByteArray bytes = ProjectHeaderBytes(contents.lineEnd);
    for (const auto& [name, value] : contents.properties) {
        // A blank after a name read to its line end would become part of the name, growing at every save.
        const bool nameAlone = value.isEmpty() && IsNameToLineEnd(QString::fromLatin1(name));
        bytes += "#Prop " + name + (nameAlone ? QByteArray() : ' ' + value) + contents.lineEnd;
    }
    if (!contents.properties.empty()) bytes += contents.lineEnd;
    for (const ProjectNode& node : contents.nodes) WriteNode(node, contents.lineEnd, bytes);
    if (contents.endsWithNul) bytes += '\0';
    return bytes;
}
