/*
 * Builds the folder paths below the snippet root and makes the snippets that do not come from the
 * user's own work. Files are brought to disk first: records of the preferences file and builder
 * templates are written out only where no file exists, so edited files survive each start.
 * Variable and column snippets are generated in memory from string resources and have no file.
 * Folders must be ensured from the top down, because each step makes a single level.
 */
#include "projects/SnippetSources.h"

#include "platform/ModelText.h"
#include "platform/UserFolders.h"
#include "projects/resources/SnippetIds.h"
#include "shell/PreferencesFile.h"

#include <QDir>
#include <QFileInfo>

using namespace SnippetIds;

namespace {

// The parent must already end in "/", since the name is appended directly; the result ends in "/"
// too and can serve as the next parent.
QString Subfolder(const QString& folder, ResourceId nameId) {
    return folder + LoadResourceString(nameId) + QLatin1Char('/');
}

// The variable list of each configuration category, in the order of the category names.
constexpr ResourceId kCategoryLists[] = {2076, 2077, 2085, 2078, 2079, 2127,
                                         2080, 2081, 2082, 2083, 2084, 2131};
// Both ids are string resources: the scope's name, and the tab-terminated list of its variables.
struct ScopeList {
    ResourceId nameId;
    ResourceId listId;
};
// The cookie scope has no configuration variables.
constexpr ScopeList kScopeLists[] = {
    {IDS_SCOPE_LOCAL, IDS_SCOPE_LOCAL_VARIABLES},
    {IDS_SCOPE_USER, IDS_SCOPE_USER_VARIABLES},
    {IDS_SCOPE_DOMAIN, IDS_SCOPE_DOMAIN_VARIABLES},
    {IDS_SCOPE_SYSTEM, IDS_SCOPE_SYSTEM_VARIABLES},
};

// Generated texts carry the placeholder as the byte the editors know.
QByteArray StoredText(const QString& text) {
    QByteArray bytes;
    // Text that cannot be encoded in Windows-1252 is kept as UTF-8 instead.
    if (!EncodeModelText(text, TextEncoding::Windows1252, &bytes)) bytes = text.toUtf8();
    return bytes;
}

std::unique_ptr<CSnippet> VariableSnippet(const QString& name, const QString& text) {
    return std::make_unique<CSnippet>(name, StoredText(text));
}

// Puts one template into the table, from its file if that can be read and from the resource
// otherwise. The resource is loaded first in either case, because its name gives the file name; an
// id without a usable resource gets no entry.
void LoadBuilderTemplate(int32_t id, const QString& folder, BuilderTemplates& templates) {
    auto resource = std::make_unique<CSnippet>();
    if (!resource->LoadFromResource(id)) return;
    const QString path = folder + resource->GetName() + QStringLiteral(".txt");
    auto edited = std::make_unique<CSnippet>();
    if (edited->LoadFromFile(path)) {
        templates[id] = std::move(edited);
        return;
    }
    // A template that cannot be written out still serves the builders from its resource; a file that is
    // there but was not read stays as it is.
    if (!QFileInfo::exists(path)) resource->SaveAs(path);
    templates[id] = std::move(resource);
}

}  // namespace

QString SnippetRoot() {
    QString root = UserProfileFolder();
    QDir().mkpath(root);
    if (!root.endsWith(QLatin1Char('/'))) root += QLatin1Char('/');
    return root;
}

QString MySnippetsFolder(const QString& root) {
    return Subfolder(root, IDS_MY_SNIPPETS);
}

QString PreviousSnippetsFolder(const QString& root) {
    return Subfolder(MySnippetsFolder(root), IDS_PREVIOUS_SNIPPETS);
}

QString BuilderSnippetsFolder(const QString& root) {
    return Subfolder(root, IDS_BUILDER_SNIPPETS);
}

QString NewRecordTemplatesFolder(const QString& root) {
    return Subfolder(BuilderSnippetsFolder(root), IDS_NEW_RECORD_FOLDER);
}

QString SearchTemplatesFolder(const QString& root) {
    return Subfolder(BuilderSnippetsFolder(root), IDS_SEARCH_FOLDER);
}

// mkdir makes only the last folder of the path, so the parent has to exist before the call.
bool EnsureSnippetFolder(const QString& path) {
    return QFileInfo(path).isDir() || QDir().mkdir(path);
}

void WritePreviousSnippets(const QString& root) {
    const QString folder = PreviousSnippetsFolder(root);
    // The order matters: Previous Snippets lies inside My Snippets. My Snippets is made here even
    // when there is nothing to write into it.
    if (!EnsureSnippetFolder(MySnippetsFolder(root)) || !EnsureSnippetFolder(folder)) return;
    CPreferencesFile preferences;
    if (!preferences.OpenForUser()) return;
    bool found = false;
    while (std::optional<PreferencesRecord> record = preferences.ReadRecord()) {
        if (record->key != CPreferencesFile::kSnippetKey) continue;
        // Set before the record is checked, so even a malformed snippet record keeps the folder
        // from being removed.
        found = true;
        CSnippet snippet;
        if (!snippet.SetFromPreferenceRecord(record->payload) || snippet.GetName().isEmpty()) continue;
        QString name = snippet.GetName();
        // Two names may become the same: "a:b" and "a*b" both give "a_b". The first record then
        // gets the file and CreateFile refuses the second.
        ReplaceForbiddenCharactersWithBeeps(name);
        // The records stay in the preferences file: a file written at an earlier start may have been
        // changed by the user since.
        snippet.CreateFile(folder + name + QStringLiteral(".txt"));
    }
    preferences.CloseFile();
    // rmdir removes only an empty folder, so files already in it keep it in place.
    if (!found) QDir().rmdir(folder);
}

BuilderTemplates LoadBuilderTemplates(const QString& root) {
    BuilderTemplates templates;
    const QString newRecord = NewRecordTemplatesFolder(root);
    const QString search = SearchTemplatesFolder(root);
    // The enclosing folder is checked first, as the other two are made inside it. On failure the
    // table is still empty, and the builders find no template at all.
    if (!EnsureSnippetFolder(BuilderSnippetsFolder(root)) || !EnsureSnippetFolder(newRecord) ||
        !EnsureSnippetFolder(search))
        return templates;
    for (int32_t id = kFirstNewRecordTemplate; id <= kLastNewRecordTemplate; ++id)
        LoadBuilderTemplate(id, newRecord, templates);
    for (int32_t id = kFirstSearchTemplate; id <= kLastSearchTemplate; ++id)
        LoadBuilderTemplate(id, search, templates);
    return templates;
}

// The builders end every line with a CR, whatever the template file uses: CR LF and LF alone each become one.
QByteArray BuilderText(const CSnippet& snippet) {
    QByteArray text = snippet.GetText();
    // CR LF must go first: replacing LF alone first would turn "a\r\nb" into "a\r\rb", with an
    // extra empty line.
    text.replace("\r\n", "\r");
    text.replace('\n', '\r');
    return text;
}

// Whatever follows the last tab is dropped: "A\tB\tC" gives A and B. "A\t\tB\t" gives only A,
// because the empty name stops the loop. A list without a tab gives no names.
QStringList TabTerminatedNames(const QString& list) {
    QStringList names;
    const qsizetype lastTab = list.lastIndexOf(QLatin1Char('\t'));
    for (const QString& name : list.left(lastTab < 0 ? 0 : lastTab).split(QLatin1Char('\t'))) {
        if (name.isEmpty()) break;
        names << name;
    }
    return names;
}

std::vector<SnippetGroup> VariableSnippetsByCategory() {
    std::vector<SnippetGroup> groups;
    const QStringList categories = TabTerminatedNames(LoadResourceString(IDS_VARIABLE_CATEGORIES));
    const QString format = LoadResourceString(IDS_ASSIGN_FORMAT);
    // Names and variable lists are paired by position, so both must keep the same order; the
    // shorter of the two ends the loop.
    for (qsizetype index = 0; index < categories.size() && index < qsizetype(std::size(kCategoryLists));
         ++index) {
        SnippetGroup group{categories[index], {}};
        for (const QString& variable : TabTerminatedNames(LoadResourceString(kCategoryLists[index])))
            group.snippets.push_back(VariableSnippet(variable, format.arg(variable)));
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<SnippetGroup> VariableSnippetsByScope() {
    std::vector<SnippetGroup> groups;
    const QString format = LoadResourceString(IDS_ASSIGN_SCOPE_FORMAT);
    for (const ScopeList& scope : kScopeLists) {
        SnippetGroup group{LoadResourceString(scope.nameId), {}};
        // The two-argument arg fills both places in one pass, so a "%1" inside a variable name
        // would not be replaced again.
        for (const QString& variable : TabTerminatedNames(LoadResourceString(scope.listId)))
            group.snippets.push_back(VariableSnippet(variable, format.arg(variable, group.name)));
        groups.push_back(std::move(group));
    }
    return groups;
}

std::unique_ptr<CSnippet> MakeColumnSnippet(const QString& column) {
    QString inner = column;
    // Strips one pair of matching quotes around the name. The length test keeps a lone quote from
    // counting as its own partner.
    if (inner.size() >= 2 && inner.front() == inner.back() &&
        (inner.front() == QLatin1Char('"') || inner.front() == QLatin1Char('\'')))
        inner = inner.mid(1, inner.size() - 2);
    if (!inner.isEmpty()) {
        // Quotes still inside the name are written as tags: the column "it's", double quotes
        // included, gives it<@SQ>s in the text. Neither tag contains a quote, so the second
        // replacement leaves the first one's result alone.
        inner.replace(QLatin1Char('"'), QStringLiteral("<@DQ>"));
        inner.replace(QLatin1Char('\''), QStringLiteral("<@SQ>"));
    }
    // The snippet's name keeps the column as given, quotes included. The text is set separately
    // because the constructor leaves a snippet with an empty name empty.
    auto snippet = std::make_unique<CSnippet>(column, QByteArray());
    snippet->SetText(StoredText(LoadResourceString(IDS_COLUMN_SNIPPET_FORMAT).arg(inner)));
    return snippet;
}
