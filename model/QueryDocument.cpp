/*
 * Reads, writes, hands over and compares an application file, in which a document head points to a
 * map of document items and actions, and each action has a head and a map of its own. Reading
 * follows the map in order and hangs each action under the parent it names, so a parent has to be
 * read before its children; the resulting tree is checked at the end. Writing puts the actions
 * first, then the document items and the map, and fills in the document head last. The document
 * owns the tree at root_, and its texts are reached through tables shared by several methods.
 */
#include "model/QueryDocument.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <utility>

#include "foundation/StringCatalogue.h"
#include "model/ActionTree.h"
#include "model/ActionTreeCheck.h"
#include "model/ApplicationFileFormat.h"
#include "model/DataFile.h"
#include "model/DiskFile.h"
#include "model/ModelStatus.h"
#include "model/QuerySpecification.h"
#include "model/SectionIterator.h"
#include "model/SpecificationFactory.h"
#include "model/runtime/RequestContext.h"

using namespace model_status;

namespace {

// The container the reader puts at the root when a file's first action is not a container, and the
// parent of actions that name none.
const char* const kDefaultContainerName = "ContainerSpecif__1";

bool IsReadableVersion(int32_t version) {
    // The long-assignment format is accepted by its own test, since the range up to kCurrentFormat
    // need not include it. ReadAction makes the same exception for a single action.
    return version >= kPreviousVersionFormat &&
           (version <= kCurrentFormat || version == kLongAssignmentFormat);
}

// A name as a head record holds it: parent names are written so, or the reader would not find the parent.
CText HeadName(const CText& name) {
    HeadRecord head;
    head.SetName(name);
    CText stored;
    head.GetName(stored);
    return stored;
}

}  // namespace

TQueryDocument::TQueryDocument() : sizeEstimate_(sizeof(TQueryDocument)), hostType_(FourCC("dflt")) {}

TQueryDocument::~TQueryDocument() {
    DeleteActionTree(root_);
}

void TQueryDocument::AddToSizeEstimate(uint64_t bytes) {
    // Added in 64 bits and held at the largest int32_t: 2147483000 plus 1000 gives 2147483647
    // instead of wrapping to a negative size.
    const uint64_t sum = static_cast<uint64_t>(sizeEstimate_) + bytes;
    sizeEstimate_ = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void TQueryDocument::SetRootNode(ActionTreeNode* root) {
    // Without this return, setting the present root again would delete the tree and then keep a
    // pointer to it.
    if (root == root_) return;
    DeleteActionTree(root_);
    root_ = root;
}

ActionTreeNode* TQueryDocument::FindNodeByName(const CText& name, ActionTreeNode* start) const {
    // A null start searches the whole tree; otherwise the walk stays within the subtree of start.
    // The first node with the name wins, and EndNode() stands for no match.
    if (start == nullptr) start = root_;
    for (ActionTreeNode* node = start; node != nullptr; node = NextSpecificationInTree(node, start)) {
        if (node->specification != nullptr && node->specification->Name().Equal(name)) return node;
    }
    return EndNode();
}

// Null means that the tag is no plain text, and ReadDocumentItem then tries CipherTextItem. A tag
// listed here has to be written by WriteTextItem in WriteDocumentItems, as the two encodings are
// read by different routes.
CText* TQueryDocument::PlainTextItem(uint32_t tag) {
    switch (tag) {
        case FourCC("dsrc"):
            return &dataSourceName_;
        case FourCC("host"):
            return &host_;
        case FourCC("data"):
            return &database_;
        case FourCC("dbms"):
            return &dbms_;
        case FourCC("form"):
            return &form_;
        case FourCC("asts"):
            return &astSignature_;
        case FourCC("cmnt"):
            return &comment_;
        case FourCC("athr"):
            return &author_;
        case FourCC("titl"):
            return &title_;
        case FourCC("vers"):
            return &versionText_;
        default:
            return nullptr;
    }
}

// The counterpart for the items that WriteDocumentItems writes with WriteCipherItem. A tag moved
// between the two tables must change its writer as well, or its value is decoded the wrong way.
CText* TQueryDocument::CipherTextItem(uint32_t tag) {
    switch (tag) {
        case FourCC("user"):
            return &user_;
        case FourCC("pass"):
            return &password_;
        case FourCC("dbmu"):
            return &dbmsUser_;
        case FourCC("dbmp"):
            return &dbmsPassword_;
        case FourCC("dbun"):
            return &databaseUser_;
        case FourCC("dbpw"):
            return &databasePassword_;
        default:
            return nullptr;
    }
}

int16_t TQueryDocument::ReadDocumentItem(TDiskFile* file, uint32_t tag, uint32_t offset, uint32_t length) {
    if (file == nullptr) return kNoFile;
    int16_t status = kOk;
    if (tag == FourCC("htyp")) {
        int32_t type = 0;
        status = file->ReadLong(tag, offset, length, type);
        if (status == kOk) hostType_ = static_cast<uint32_t>(type);
    } else if (tag == FourCC("dbug")) {
        // The presence of the entry is the whole information, so nothing is read from the file.
        debug_ = true;
    } else if (CText* member = PlainTextItem(tag)) {
        // Read into a local text first, so a failed read leaves the member as it was.
        CText text;
        status = file->ReadText(tag, offset, length, text);
        if (status == kOk) *member = text;
    } else if (CText* secret = CipherTextItem(tag)) {
        status = ReadCipherItem(*file, tag, offset, length, *secret);
    }
    // A tag that no branch knows arrives here with kOk: it is skipped without an error, though its
    // length still counts towards the estimate.
    if (status == kOk) AddToSizeEstimate(length);
    return status;
}

int16_t TQueryDocument::ReadApplicationFile(TDiskFile* file, TQuerySpecificationServer* server,
                                            TRequestContext* context, bool allowRunOnly) {
    if (file == nullptr) return kNoFile;
    readFault_ = ReadFault::kNone;
    readFaultAction_.Clear();
    treeRefusals_.clear();
    // The document head is stored plain, because it is the head that tells whether the rest is
    // scrambled.
    file->SetScrambled(false);
    HeadRecord head;
    if (head.Read(*file, 0) != kOk)
        return Damaged(file->GetLength() == 0 ? ReadFault::kEmpty : ReadFault::kTooShort);
    if (!IsReadableVersion(head.version)) return kBadVersion;
    formatVersion_ = head.version;
    if (head.type == kRunOnlyDocument) {
        // Set before the refusal, so that after kRunOnlyRefused the document still shows that the
        // file was run-only.
        runOnly_ = true;
        if (!allowRunOnly) return kRunOnlyRefused;
        file->SetScrambled(true);
    }
    if (const ReadFault fault = CheckSectionMap(*file, head.mapOffset, head.mapCount);
        fault != ReadFault::kNone) {
        return Damaged(fault);
    }
    CQuerySectionIterator map(*file, head.mapOffset, head.mapCount);
    // Holds the action placed most recently, from which the search for the next action's parent
    // starts.
    ActionTreeNode* last = root_;
    bool stop = false;
    while (const SectionEntry* entry = map.Next()) {
        if (entry->tag != FourCC("head")) {
            if (ReadDocumentItem(file, entry->tag, entry->offset, entry->length) != kOk) {
                return Damaged(ReadFault::kItemUnreadable);
            }
            continue;
        }
        const int16_t status = ReadAction(*file, entry->offset, server, context, last, stop);
        if (status != kOk) return status;
        if (stop) {
            // An action in a newer format ends the reading without making the file damaged. The
            // actions before it stay, the map entries after it are not read, and the tree check
            // below still runs.
            readFault_ = ReadFault::kNewerAction;
            break;
        }
    }
    return CheckActionTree(server, this, context, &treeRefusals_);
}

// Keeps the details in readFault_ and readFaultAction_ and gives back the one status used for
// every kind of damage, so that a caller can record and return in one step.
int16_t TQueryDocument::Damaged(ReadFault fault, const CText& action) {
    readFault_ = fault;
    readFaultAction_ = action;
    return kDamagedFile;
}

int16_t TQueryDocument::ReadAction(TDiskFile& file, uint32_t offset, TQuerySpecificationServer* server,
                                   TRequestContext* context, ActionTreeNode*& last, bool& stop) {
    HeadRecord head;
    if (head.Read(file, offset) != kOk) return Damaged(ReadFault::kItemOutsideFile);
    // Tested before the action's name, map and items are looked at, so nothing of a newer action
    // beyond its head is interpreted.
    if (head.version > kCurrentFormat && head.version != kLongAssignmentFormat) {
        stop = true;
        return kOk;
    }
    // Without a specification server only the document items are read.
    if (server == nullptr) return kOk;
    CText name;
    // From here on a fault can be reported with the name of the action it concerns; an unreadable
    // head above has none to give.
    head.GetName(name);
    if (const ReadFault fault = CheckSectionMap(file, head.mapOffset, head.mapCount);
        fault != ReadFault::kNone) {
        return Damaged(fault, name);
    }
    std::unique_ptr<TQuerySpecification> specification(CreateSpecification(head.type));
    // A type the factory does not make is skipped as success, and last stays at the action before
    // it.
    if (specification == nullptr) return kOk;
    specification->SetName(name);
    if (specification->Read(&file, head) != kOk) return Damaged(ReadFault::kItemUnreadable, name);
    specification->SetDocument(this);
    AddToSizeEstimate(static_cast<uint64_t>(specification->GetSizeEstimate()));
    auto node = std::make_unique<ActionTreeNode>(specification.get());
    if (!PlaceInTree(node.get(), last)) return Damaged(ReadFault::kParentNotFound, name);
    // The smart pointers let go once the node has its place. Until then they hold the node and the
    // action, and the returns above free what they hold.
    specification.release()->SetTreeNode(node.get());
    last = node.release();
    if (context != nullptr) context->OnActionRead(0);
    return kOk;
}

// Puts node into the tree and returns false when no place for it can be found or made. The first
// action becomes the root if it is a container; otherwise a default container is created as root
// and the action goes beneath it.
bool TQueryDocument::PlaceInTree(ActionTreeNode* node, ActionTreeNode* last) {
    TQuerySpecification* specification = node->specification;
    if (root_ == nullptr) {
        if (specification->GetTypeCode() == FourCC("cntr")) {
            root_ = node;
            return true;
        }
        TQuerySpecification* container = CreateSpecification(FourCC("cntr"));
        if (container == nullptr) return false;
        container->SetName(kDefaultContainerName);
        container->SetParentName(kDefaultContainerName);
        container->SetDocument(this);
        root_ = new ActionTreeNode(container);
        container->SetTreeNode(root_);
        // Replaces the parent name the action came with, so that the name agrees with its place: a
        // first action naming another parent ends up naming ContainerSpecif__1.
        specification->SetParentName(kDefaultContainerName);
        AppendChildNode(root_, node);
        return true;
    }
    if (specification->ParentName().IsEmpty()) specification->SetParentName(kDefaultContainerName);
    return PlaceNodeUnderNamedAncestor(last != nullptr ? last : root_, specification->ParentName(), node);
}

int16_t TQueryDocument::WriteApplicationFile(TDiskFile* file, bool runOnly) {
    if (file == nullptr) return kNoFile;
    // Gathers the result of each step. The writing does not stop at a failure; the caller learns
    // of it from the status returned at the end.
    CWriteStatus status;
    file->SetScrambled(false);
    // The document head comes last, when its map is known; its place is taken now.
    const uint8_t reserved[kHeadRecordSize] = {};
    status.Note(file->WriteRaw(FourCC("head"), 0, sizeof reserved, reserved));
    uint32_t position = kHeadRecordSize;
    CText notice;
    LoadBuiltInTemplate(kTemplateTypeHtml, kTemplateAppFileNotice, notice);
    // Written while scrambling is still off, so the notice is plain text in a run-only file too.
    // It gets no map entry, so the reader passes over it, and the first action starts behind its
    // NUL.
    if (!notice.IsEmpty()) {
        uint32_t written = 0;
        status.Note(file->WriteText(FourCC("blur"), position, written, notice, true));
        position += written;
    }
    // Covers the actions, the document items and the map, which is the same stretch the reader
    // unscrambles after it has read the head.
    file->SetScrambled(runOnly);
    CSectionMap map;
    if (writtenActions_.empty()) {
        status.Note(WriteActions(file, root_, false, position, map));
    } else {
        // The shared actions are only read: the tree over them is made of nodes of the write's own.
        std::vector<TQuerySpecification*> actions;
        actions.reserve(writtenActions_.size());
        for (const WrittenAction& action : writtenActions_)
            actions.push_back(const_cast<TQuerySpecification*>(action.get()));
        const std::unique_ptr<ActionTreeNode> tree(BuildActionTree(actions.data(), int32_t(actions.size())));
        // Passing true keeps WriteActions from changing the shared actions. A tree that cannot be
        // built is noted as a failure, and the remaining parts are still written.
        status.Note(tree != nullptr ? WriteActions(file, tree.get(), true, position, map) : kFailed);
    }
    status.Note(WriteDocumentItems(file, position, &map));
    HeadRecord head;
    head.version = kCurrentFormat;
    head.type = runOnly ? kRunOnlyDocument : kEditableDocument;
    // The position now lies behind the last document item, which is where the map goes.
    head.mapOffset = position;
    head.mapCount = map.GetCount();
    status.Note(map.Write(*file, position));
    // Switched off again because the reader needs the head before it can know about scrambling.
    file->SetScrambled(false);
    status.Note(head.Write(*file, 0));
    return status.Get();
}

// Writes the actions under root in tree order and adds one map entry for each. With shared set,
// the actions belong to others as well and must not be altered.
int16_t TQueryDocument::WriteActions(TDiskFile* file, ActionTreeNode* root, bool shared, uint32_t& position,
                                     CSectionMap& map) {
    CWriteStatus status;
    for (ActionTreeNode* node = root; node != nullptr; node = NextSpecificationInTree(node, root)) {
        const TQuerySpecification* written = node->specification;
        if (written == nullptr) continue;
        std::unique_ptr<TQuerySpecification> renamed;
        if (node->parent->specification != nullptr) {
            // The parent's name is taken from the tree and not from the action, so a parent
            // renamed or an action moved since the last save is written with its present place.
            const CText parent = HeadName(node->parent->specification->Name());
            if (!shared) {
                node->specification->SetParentName(parent);
            } else if (!written->ParentName().EqualCase(parent, true)) {
                // A clone is made just for an action whose stored parent name differs, and it
                // lives until the end of this round. Actions that already agree are written
                // directly.
                renamed.reset(written->Clone(nullptr));
                renamed->SetParentName(parent);
                written = renamed.get();
            }
        }
        HeadRecord head;
        // Write fills in the head, so the head record can go out only after it. The map entry
        // points at the head record, and the action's own items are found through the map which
        // that head names.
        status.Note(written->Write(file, position, head));
        status.Note(head.Write(*file, position));
        map.Add(FourCC("head"), position, kHeadRecordSize);
        position += kHeadRecordSize;
    }
    return status.Get();
}

int16_t TQueryDocument::WriteDocumentItems(TDiskFile* file, uint32_t& position, CSectionMap* map) {
    if (file == nullptr || map == nullptr) return kFailed;
    CWriteStatus status;
    // The tag and the kind of writer must agree with PlainTextItem and CipherTextItem for the same
    // member, or the value does not come back when the file is read.
    status.Note(WriteLongItem(*file, FourCC("htyp"), position, *map, static_cast<int32_t>(hostType_)));
    status.Note(WriteTextItem(*file, FourCC("dsrc"), position, *map, dataSourceName_));
    status.Note(WriteTextItem(*file, FourCC("host"), position, *map, host_));
    status.Note(WriteTextItem(*file, FourCC("data"), position, *map, database_));
    status.Note(WriteCipherItem(*file, FourCC("user"), position, *map, user_));
    status.Note(WriteCipherItem(*file, FourCC("pass"), position, *map, password_));
    status.Note(WriteTextItem(*file, FourCC("dbms"), position, *map, dbms_));
    status.Note(WriteCipherItem(*file, FourCC("dbmu"), position, *map, dbmsUser_));
    status.Note(WriteCipherItem(*file, FourCC("dbmp"), position, *map, dbmsPassword_));
    status.Note(WriteCipherItem(*file, FourCC("dbun"), position, *map, databaseUser_));
    status.Note(WriteCipherItem(*file, FourCC("dbpw"), position, *map, databasePassword_));
    status.Note(WriteTextItem(*file, FourCC("form"), position, *map, form_));
    // An entry of length 0 with no bytes behind it; when debug_ is off there is no entry at all.
    if (debug_) map->Add(FourCC("dbug"), position, 0);
    status.Note(WriteTextItem(*file, FourCC("asts"), position, *map, astSignature_));
    status.Note(WriteTextItem(*file, FourCC("cmnt"), position, *map, comment_));
    status.Note(WriteTextItem(*file, FourCC("athr"), position, *map, author_));
    status.Note(WriteTextItem(*file, FourCC("titl"), position, *map, title_));
    status.Note(WriteTextItem(*file, FourCC("vers"), position, *map, versionText_));
    return status.Get();
}

// The one list of saved texts, which TakeForWriting copies and IsEqual compares. A new saved text
// has to be added here as well as to the tag table and WriteDocumentItems, or the copy loses it
// and a change to it goes unnoticed. The array is static, so the span stays valid after the
// return.
std::span<CText TQueryDocument::* const> TQueryDocument::SavedTexts() {
    static CText TQueryDocument::* const texts[] = {
        &TQueryDocument::author_,       &TQueryDocument::comment_,      &TQueryDocument::title_,
        &TQueryDocument::versionText_,  &TQueryDocument::astSignature_, &TQueryDocument::dataSourceName_,
        &TQueryDocument::host_,         &TQueryDocument::database_,     &TQueryDocument::user_,
        &TQueryDocument::password_,     &TQueryDocument::dbms_,         &TQueryDocument::dbmsUser_,
        &TQueryDocument::dbmsPassword_, &TQueryDocument::databaseUser_, &TQueryDocument::databasePassword_,
        &TQueryDocument::form_};
    return texts;
}

// Hands what a save needs to a new document: texts and settings are copied, while the tree is
// moved, which leaves this document without one. The results of the last read, such as readFault_
// and treeRefusals_, do not go along.
std::unique_ptr<TQueryDocument> TQueryDocument::TakeForWriting() {
    auto taken = std::make_unique<TQueryDocument>();
    for (const auto text : SavedTexts()) taken.get()->*text = this->*text;
    taken->formatVersion_ = formatVersion_;
    taken->sizeEstimate_ = sizeEstimate_;
    taken->hostType_ = hostType_;
    taken->debug_ = debug_;
    taken->runOnly_ = runOnly_;
    taken->root_ = std::exchange(root_, nullptr);
    // The actions were set to this document, so each is pointed to its new owner.
    for (ActionTreeNode* node = taken->root_; node != nullptr; node = NextSpecificationInTree(node, taken->root_))
        if (node->specification != nullptr) node->specification->SetDocument(taken.get());
    return taken;
}

std::unique_ptr<TQueryDocument> TQueryDocument::TakeForWriting(WrittenActions actions) {
    std::unique_ptr<TQueryDocument> taken = TakeForWriting();
    // WriteApplicationFile prefers this list to the tree. An empty list makes it write the tree
    // taken above.
    taken->writtenActions_ = std::move(actions);
    return taken;
}

int16_t TQueryDocument::SaveApplicationFile(const CText& path, bool runOnly) {
    TDataFile file;
    if (file.Open(path, TDataFile::kWrite) != kOk) return kFailed;
    const int16_t status = WriteApplicationFile(&file, runOnly);
    if (status != kOk) {
        // A file with a failed step is discarded rather than closed, and the caller gets the
        // status of the write, not of the discarding.
        file.Discard();
        return status;
    }
    // Closing can still fail, so its status decides whether the save succeeded.
    return file.Close();
}

bool TQueryDocument::IsEqual(const TQueryDocument& other) const {
    // Everything a save writes, the default data source included, so that a difference a save makes shows.
    const auto texts = SavedTexts();
    if (formatVersion_ != other.formatVersion_ || debug_ != other.debug_ || hostType_ != other.hostType_ ||
        !std::all_of(texts.begin(), texts.end(),
                     [&](auto text) { return (this->*text).EqualCase(other.*text, true); })) {
        return false;
    }
    ActionTreeNode* mine = root_;
    ActionTreeNode* theirs = other.root_;
    while (mine != nullptr && theirs != nullptr) {
        const TQuerySpecification* a = mine->specification;
        const TQuerySpecification* b = theirs->specification;
        // One node with an action and one without differ; two without an action count as equal so
        // far.
        if ((a == nullptr) != (b == nullptr)) return false;
        // The types are compared first, so IsEqual is given an action of the same type.
        if (a != nullptr && (a->GetTypeCode() != b->GetTypeCode() || !a->IsEqual(*b))) return false;
        // With the pre-order, whether each node has a child and a next sibling fixes the tree's shape.
        if ((mine->firstChild == nullptr) != (theirs->firstChild == nullptr) ||
            (mine->nextSibling == nullptr) != (theirs->nextSibling == nullptr)) {
            return false;
        }
        mine = NextSpecificationInTree(mine, root_);
        theirs = NextSpecificationInTree(theirs, other.root_);
    }
    // Both walks must end together; a node left over on either side is a difference.
    return mine == nullptr && theirs == nullptr;
}

// Null marks an id the document does not have, and the property methods below take their answer
// about valid ids from it.
CText* TQueryDocument::TextProperty(int32_t id) {
    switch (id) {
        case document_property::kTitle:
            return &title_;
        case document_property::kAuthor:
            return &author_;
        case document_property::kVersionText:
            return &versionText_;
        case document_property::kComment:
            return &comment_;
        default:
            return nullptr;
    }
}

int16_t TQueryDocument::FirstProperty(int32_t& id, int32_t& row) {
    id = document_property::kTitle;
    row = 0;
    return kOk;
}

int16_t TQueryDocument::NextProperty(int32_t& id, int32_t& row) {
    // An unknown id is refused before id or row is changed.
    if (id != 0 && TextProperty(id) == nullptr) return kUnknownProperty;
    row = 0;
    if (id == document_property::kComment) return kFailed;
    // Stepping by one relies on the ids being consecutive up to kComment, whose successor is the
    // end of the walk, reported above as kFailed.
    id = id == 0 ? document_property::kAuthor : id + 1;
    return kOk;
}

bool TQueryDocument::IsValidProperty(int32_t id, int32_t) {
    return TextProperty(id) != nullptr;
}

int16_t TQueryDocument::GetProperty(CText& text, int32_t id, int32_t) {
    const CText* member = TextProperty(id);
    // For an unknown id text keeps what it held. The row plays no part, as a document property
    // holds a single text.
    if (member == nullptr) return kUnknownProperty;
    text = *member;
    return kOk;
}

int16_t TQueryDocument::SetProperty(const CText& text, int32_t id, int32_t) {
    CText* member = TextProperty(id);
    if (member == nullptr) return kUnknownProperty;
    *member = text;
    return kOk;
}
