/*
 * Tests the tree of query specifications and the iterator over a file's section map. Trees are
 * built from a flat pre-order list or by appending nodes, then walked, relinked and freed from the
 * root. A finished walk gives nullptr, while a failed search by name gives the EndNode() sentinel,
 * so callers have to test for the right one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppFileTestSupport.h"
#include "model/ActionTree.h"
#include "model/ContainerSpecification.h"
#include "model/QueryDocument.h"
#include "model/QuerySpecification.h"
#include "model/SectionIterator.h"

namespace {

TQuerySpecification* Spec(const char* name, const char* parent) {
    auto* specification = new TQuerySpecification();
    specification->SetName(CText(name));
    specification->SetParentName(CText(parent));
    return specification;
}

std::string Name(const ActionTreeNode* node) {
    // The sentinel is recognised before specification is read; any other node passed here must
    // have a specification.
    return node == nullptr ? "(none)" : node == EndNode() ? "(end)" : Str(node->specification->Name());
}

std::string PreOrder(ActionTreeNode* from, ActionTreeNode* subtreeRoot) {
    std::string order;
    // Each name is followed by a space, so expected strings end in one too.
    for (ActionTreeNode* node = from; node != nullptr; node = NextSpecificationInTree(node, subtreeRoot)) {
        order += Name(node) + " ";
    }
    return order;
}

// The specifications of a list, deleted by the test unless a tree took them over.
struct SpecList {
    ~SpecList() {
        // Null entries are harmless, but a pointer that a tree now owns must no longer be in
        // items, or it would be deleted twice.
        for (auto* s : items) delete s;
    }
    std::vector<TQuerySpecification*> items;
};

TEST(ActionTree, BuildsFromPreOrderAndWalksSubtrees) {
    SpecList list;
    // "ROOT" finds "root", so parent names match regardless of case. After a1, the parent of b is
    // found two levels up, which gives the order root, a, a1, b.
    list.items = {Spec("root", ""), Spec("a", "ROOT"), Spec("a1", "a"), Spec("b", "root")};
    ActionTreeNode* root = BuildActionTree(list.items.data(), 4);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(PreOrder(root, root), "root a a1 b ");
    ActionTreeNode* a = root->firstChild;
    EXPECT_EQ(PreOrder(a, a), "a a1 ");
    // a1 is the last node below a, so a walk bounded by a ends here even though b follows under
    // root.
    EXPECT_EQ(NextSpecificationInTree(a->firstChild, a), nullptr);
    EXPECT_EQ(Name(a->nextSibling), "b");
    delete root;
}

TEST(ActionTree, BuildRefusesAParentOffThePathToTheRoot) {
    // The parent is looked for from the previous node upwards. After root, a, b nested in one
    // another that chain is b, a, root, so c may still go under root.
    const struct {
        std::vector<std::pair<const char*, const char*>> specs;
        bool built;
    } cases[] = {
        {{{"root", ""}}, true},
        {{{"root", ""}, {"a", "root"}, {"b", "a"}, {"c", "root"}}, true},
        {{{"root", ""}, {"a", "root"}, {"b", "a"}, {"c", "missing"}}, false},
        // a is the parent of b but not on the path from c back to the root.
        {{{"root", ""}, {"a", "root"}, {"b", "root"}, {"c", "a"}}, false},
    };
    for (const auto& c : cases) {
        SpecList list;
        for (const auto& [name, parent] : c.specs) list.items.push_back(Spec(name, parent));
        ActionTreeNode* root = BuildActionTree(list.items.data(), static_cast<int32_t>(list.items.size()));
        EXPECT_EQ(root != nullptr, c.built) << c.specs.size();
        // A refused build gives null, which delete ignores; the list then frees the
        // specifications.
        delete root;
    }
    EXPECT_EQ(BuildActionTree(nullptr, 0), nullptr);
}

TEST(ActionTree, DeepTreesAreFreedWithoutRecursion) {
    auto* root = new ActionTreeNode(new TContainerSpecification());
    ActionTreeNode* last = root;
    // Each node is the only child of the one before, so a delete that recursed per level would
    // need about 200000 stack frames.
    for (int i = 0; i < 200000; ++i) {
        auto* node = new ActionTreeNode(new TQuerySpecification());
        AppendChildNode(last, node);
        last = node;
    }
    DeleteActionTree(root);  // a stack overflow or a leak fails the run under the sanitizers
}

TEST(ActionTree, DeletingANodeTakesItOutOfItsParent) {
    auto* root = new ActionTreeNode();
    auto* a = new ActionTreeNode();
    auto* b = new ActionTreeNode();
    auto* c = new ActionTreeNode();
    AppendChildNode(root, a);
    AppendChildNode(root, b);
    AppendChildNode(root, c);
    // The destructor has to link a to c, or root's child list would still lead to freed memory.
    delete b;
    EXPECT_EQ(root->firstChild, a);
    EXPECT_EQ(a->nextSibling, c);
    AppendChildNode(c, a);  // moving a node leaves its old parent's list
    EXPECT_EQ(root->firstChild, c);
    EXPECT_EQ(c->firstChild, a);
    delete root;
}

TEST(TQueryDocument, FindNodeByNameIgnoresCaseAndGivesEndNodeWhenAbsent) {
    TQueryDocument empty;
    EXPECT_EQ(empty.FindNodeByName(CText("x"), nullptr), EndNode());

    TQueryDocument document;
    ASSERT_EQ(ReadDocument(document, Fixture("shop.vaf")), 0);
    // A null second argument searches the whole document; a node limits the search to its subtree.
    EXPECT_EQ(Name(document.FindNodeByName(CText("inner"), nullptr)), "Inner");
    EXPECT_EQ(document.FindNodeByName(CText("nothing"), nullptr), EndNode());
    ActionTreeNode* block = document.FindNodeByName(CText("Block"), nullptr);
    EXPECT_EQ(document.FindNodeByName(CText("Last"), block), EndNode());  // outside the subtree
}

TEST(CQuerySectionIterator, YieldsTheMapEntriesThenNothing) {
    // A big-endian count of 3, then three 12-byte entries of tag, offset and length: 4 + 3 * 12 =
    // 40 bytes.
    const Bytes map = {0, 0, 0, 3, 'a', 'a', 'a', 'a', 0,   0,   0,   1,   0, 0, 0, 2, 'b', 'b', 'b', 'b',
                       0, 0, 0, 3, 0,   0,   0,   4,   'c', 'c', 'c', 'c', 0, 0, 0, 5, 0,   0,   0,   6};
    std::unique_ptr<TDataFile> file(MemoryFile(map));
    CQuerySectionIterator iterator(*file, 0, 3);
    std::vector<uint32_t> fields;
    while (const SectionEntry* entry = iterator.Next()) {
        fields.insert(fields.end(), {entry->tag, entry->offset, entry->length});
    }
    EXPECT_EQ(fields,
              (std::vector<uint32_t>{FourCC("aaaa"), 1, 2, FourCC("bbbb"), 3, 4, FourCC("cccc"), 5, 6}));

    // Fewer entries than expected, more than the file holds, or a stored count above the expected one.
    CQuerySectionIterator shortMap(*file, 0, 2);
    int count = 0;
    while (shortMap.Next() != nullptr) ++count;
    EXPECT_EQ(count, 2);
    // Expecting 4 entries where 3 are stored yields nothing at all, not the three that exist.
    CQuerySectionIterator beyond(*file, 0, 4);
    EXPECT_EQ(beyond.Next(), nullptr);
    // Starting at byte 4 makes the tag "aaaa" the stored count, 0x61616161. The expected count
    // times 12 does not fit in 32 bits, so a size check done in 32 bits would wrap.
    CQuerySectionIterator huge(*file, 4, 0xFFFFFFFFu);
    EXPECT_EQ(huge.Next(), nullptr);
}

}  // namespace
