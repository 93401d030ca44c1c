/*
 * Turns single outer-join conditions into nested {oj ...} text. Names become small ids, AddEdge
 * hangs the optional table of a condition below its preserved one in a forest under a hidden root,
 * BuildJoinTrees folds that forest into binary joins, Rearrange reshapes those and GetText writes
 * them out. The join trees are a snapshot: an edge accepted after BuildJoinTrees does not show in
 * the text until it runs again, and running it again also discards what Rearrange did.
 */
#include "datasources/generators/OuterJoinGraph.h"

#include <algorithm>

struct OuterJoinGraph::Node {
    uint32_t table = 0;
    uint32_t ownColumn = 0;     // this table's column in the condition to its parent
    uint32_t parentColumn = 0;  // the parent table's column in that condition
    int32_t joined = 0;
    // Not owning: a node is owned by the children list of its parent.
    Node* parent = nullptr;  // null for the graph root
    std::vector<std::unique_ptr<Node>> children;
};

// A leaf (table set, no operands) or a left outer join of its two operands.
struct OuterJoinGraph::Join {
    uint32_t table = 0;
    int32_t type = 1;
    uint32_t leftTable = 0;
    uint32_t leftColumn = 0;
    uint32_t rightTable = 0;
    uint32_t rightColumn = 0;
    std::unique_ptr<Join> left;
    std::unique_ptr<Join> right;

    // BuildJoinTree and Rearrange set both operands of a join together, so the left one answers
    // for both.
    bool IsJoin() const { return left != nullptr; }
    // Copies the condition but not the operands or the leaf table, because Rearrange moves
    // operands separately.
    void TakeConditionOf(const Join& other) {
        type = other.type;
        leftTable = other.leftTable;
        leftColumn = other.leftColumn;
        rightTable = other.rightTable;
        rightColumn = other.rightColumn;
    }
};

namespace {

template <typename Node>
uint32_t CountNodes(const Node& node) {
    uint32_t count = 1;
    for (const auto& child : node.children) count += CountNodes(*child);
    return count;
}

// Depth-first. A template because Node is a private type of the class, which a free function
// cannot name but can deduce.
template <typename Node>
Node* FindInTree(Node* node, uint32_t table) {
    if (node->table == table) return node;
    for (auto& child : node->children) {
        if (Node* found = FindInTree(child.get(), table)) return found;
    }
    return nullptr;
}

}  // namespace

// The root holds no table of its own. Searches start at its children, so its table 0 is never
// found.
OuterJoinGraph::OuterJoinGraph() : root_(std::make_unique<Node>()) {}
// Defaulted here, where Node and Join are complete: the header only declares them, and deleting
// through unique_ptr needs the full type.
OuterJoinGraph::~OuterJoinGraph() = default;

// Entries are never removed, so the last id plus one is unused. The keys "a", "b", "a" give 1, 2,
// 1, and 0 stays free for null names.
uint32_t OuterJoinGraph::Intern(std::vector<Entry>& entries, const std::string& key) {
    for (const Entry& entry : entries) {
        if (entry.key == key) return entry.id;
    }
    const uint32_t id = entries.empty() ? 1 : entries.back().id + 1;
    entries.push_back({id, key});
    return id;
}

uint32_t OuterJoinGraph::AddTable(const char* name, const char* alias) {
    if (name == nullptr) return 0;
    std::string key = name;
    // One table under two aliases gets two ids, so it can stand twice in a join. TableText and
    // AliasText split the key at this comma again.
    if (alias != nullptr && *alias != '\0') key += std::string(",") + alias;
    return Intern(tables_, key);
}

uint32_t OuterJoinGraph::AddColumn(const char* text) {
    return text != nullptr ? Intern(columns_, text) : 0;
}

OuterJoinGraph::Node* OuterJoinGraph::FindNode(uint32_t table) const {
    for (auto& child : root_->children) {
        if (Node* found = FindInTree(child.get(), table)) return found;
    }
    return nullptr;
}

// Takes ownership of node. A node that already sits in the forest must go through Detach first, or
// two lists would own it.
void OuterJoinGraph::Attach(Node* node, Node* parent, Side preserved, Side optional) {
    node->ownColumn = optional.column;
    node->parentColumn = preserved.column;
    node->joined = 1;
    node->parent = parent;
    parent->children.emplace_back(node);
}

void OuterJoinGraph::Detach(Node* node) {
    auto& siblings = node->parent->children;
    auto found =
        std::find_if(siblings.begin(), siblings.end(), [node](auto& child) { return child.get() == node; });
    // Released before the erase, which would otherwise delete the node and its whole subtree.
    // Until the caller attaches it again, nothing owns it.
    found->release();
    siblings.erase(found);
    node->parent = nullptr;
}

// The refusals are returned before anything is changed, and each branch that changes the forest
// accepts the edge.
int32_t OuterJoinGraph::AddEdge(Side preserved, Side optional) {
    Node* root = root_.get();
    Node* preservedNode = FindNode(preserved.table);
    Node* optionalNode = FindNode(optional.table);
    auto newNode = [](uint32_t table) {
        auto node = new Node;
        node->table = table;
        return node;
    };
    if (optionalNode == nullptr) {
        if (preservedNode == nullptr) {
            preservedNode = newNode(preserved.table);
            preservedNode->parent = root;
            root->children.emplace_back(preservedNode);
        }
        Attach(newNode(optional.table), preservedNode, preserved, optional);
        return Accepted;
    }
    // A table directly below the hidden root is not optional yet, so it can still be hung below
    // another, with its subtree.
    const bool optionalIsTreeRoot = optionalNode->parent == root;
    if (preservedNode == nullptr) {
        if (!optionalIsTreeRoot) return OptionalTableTaken;
        // The new table goes on top: with 2 over 3 in place, the edge from 1 to 2 gives 1 over 2
        // over 3.
        Node* top = newNode(preserved.table);
        Detach(optionalNode);
        Attach(optionalNode, top, preserved, optional);
        top->parent = root;
        root->children.emplace_back(top);
        return Accepted;
    }
    // Walks up from the preserved table. Meeting the optional one means the edge would close a
    // loop. This comes before the test for a taken table, so with 1 over 2 over 3 the edge from 3
    // to 2 reports Cycle although 2 already hangs below 1.
    for (Node* node = preservedNode; node != root; node = node->parent) {
        if (node == optionalNode) return Cycle;
    }
    if (!optionalIsTreeRoot) return OptionalTableTaken;
    Detach(optionalNode);
    Attach(optionalNode, preservedNode, preserved, optional);
    return Accepted;
}

uint32_t OuterJoinGraph::LargestTree() const {
    uint32_t largest = 0;
    for (const auto& child : root_->children) largest = std::max(largest, CountNodes(*child));
    return largest;
}

// Wraps the result so far once per child: table a with children b and c becomes ((a join b) join
// c). A child's own subtree becomes the right operand.
std::unique_ptr<OuterJoinGraph::Join> OuterJoinGraph::BuildJoinTree(const Node& node) const {
    auto result = std::make_unique<Join>();
    result->table = node.table;
    for (const auto& child : node.children) {
        auto join = std::make_unique<Join>();
        join->leftTable = node.table;
        join->leftColumn = child->parentColumn;
        join->rightTable = child->table;
        join->rightColumn = child->ownColumn;
        join->left = std::move(result);
        join->right = BuildJoinTree(*child);
        result = std::move(join);
    }
    return result;
}

void OuterJoinGraph::BuildJoinTrees() {
    joinTrees_.clear();
    for (const auto& child : root_->children) joinTrees_.push_back(BuildJoinTree(*child));
}

void OuterJoinGraph::Rearrange() {
    for (auto& tree : joinTrees_) Rearrange(tree);
}

// Works from the operands up. For a with children b and c, and d below c, ((a b) (c d)) becomes
// ((a (c d)) b). The conditions may swap places because the joins down the left operands share one
// left table, the leaf at the bottom.
void OuterJoinGraph::Rearrange(std::unique_ptr<Join>& join) {
    if (!join->IsJoin()) return;
    Rearrange(join->left);
    Rearrange(join->right);
    if (!join->left->IsJoin() || !join->right->IsJoin()) return;
    // The innermost join down the left operands.
    std::unique_ptr<Join>* innermost = &join->left;
    while ((*innermost)->left->IsJoin()) innermost = &(*innermost)->left;
    Join& inner = **innermost;
    if (inner.left->IsJoin() || inner.right->IsJoin()) return;
    auto moved = std::make_unique<Join>();
    moved->TakeConditionOf(*join);
    moved->left = std::move(inner.left);
    moved->right = std::move(join->right);
    std::unique_ptr<Join> rightLeaf = std::move(inner.right);
    // The leaf and the condition have to be out of inner by now: the next assignment deletes it.
    join->TakeConditionOf(inner);
    *innermost = std::move(moved);
    join->right = std::move(rightLeaf);
}

uint32_t OuterJoinGraph::CountLeftNested(const Join& join) {
    if (!join.IsJoin()) return 0;
    return (join.left->IsJoin() ? 1 : 0) + CountLeftNested(*join.left) + CountLeftNested(*join.right);
}

uint32_t OuterJoinGraph::CountLeftNested() const {
    uint32_t count = 0;
    for (const auto& tree : joinTrees_) count += CountLeftNested(*tree);
    return count;
}

std::string OuterJoinGraph::GetText(bool useAliases) const {
    std::string text;
    for (size_t i = 0; i < joinTrees_.size(); ++i) {
        if (i > 0) text += ",";
        text += "{oj ";
        Render(*joinTrees_[i], 0, useAliases, text);
        text += "}";
    }
    return text;
}

// Parentheses go around nested joins but not the outermost one. Tables added with an alias need
// useAliases, since TableText gives "Orders O1", which cannot qualify a column.
void OuterJoinGraph::Render(const Join& join, int depth, bool useAliases, std::string& text) const {
    if (!join.IsJoin()) {
        text += TableText(join.table);
        return;
    }
    if (depth > 0) text += "(";
    Render(*join.left, depth + 1, useAliases, text);
    text += " LEFT OUTER JOIN ";
    Render(*join.right, depth + 1, useAliases, text);
    text += " ON (";
    text += useAliases ? AliasText(join.leftTable) : TableText(join.leftTable);
    text += "." + ColumnText(join.leftColumn) + "=";
    text += useAliases ? AliasText(join.rightTable) : TableText(join.rightTable);
    text += "." + ColumnText(join.rightColumn) + ")";
    if (depth > 0) text += ")";
}

std::string OuterJoinGraph::TableText(uint32_t id) const {
    for (const Entry& entry : tables_) {
        if (entry.id != id) continue;
        std::string text = entry.key;
        const size_t comma = text.find(',');
        if (comma != std::string::npos) text[comma] = ' ';
        return text;
    }
    return "_T" + std::to_string(id);
}

std::string OuterJoinGraph::AliasText(uint32_t id) const {
    for (const Entry& entry : tables_) {
        if (entry.id != id) continue;
        const size_t comma = entry.key.find(',');
        return comma != std::string::npos ? entry.key.substr(comma + 1) : entry.key;
    }
    return "_T" + std::to_string(id);
}

std::string OuterJoinGraph::ColumnText(uint32_t id) const {
    for (const Entry& entry : columns_) {
        if (entry.id == id) return entry.key;
    }
    return "_C" + std::to_string(id);
}
