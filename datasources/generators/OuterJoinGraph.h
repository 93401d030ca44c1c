#pragma once
// The outer joins of a Search action for the ODBC drivers that take them in the outer-join escape of the
// FROM list: the joined tables as a forest (each optional table below the table it is preserved by), the
// refusals, the join trees made from it and their text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class OuterJoinGraph {
  public:
    // One side of a join: a table and its column in the condition.
    struct Side {
        uint32_t table;
        uint32_t column;
    };

    static constexpr int32_t Accepted = 0;
    static constexpr int32_t OptionalTableTaken = 1;  // the optional table already hangs below another
    static constexpr int32_t Cycle = 3;

    OuterJoinGraph();
    ~OuterJoinGraph();
    OuterJoinGraph(const OuterJoinGraph&) = delete;
    OuterJoinGraph& operator=(const OuterJoinGraph&) = delete;

    // The id of the table (name and alias), made on first use; 0 for a null name.
    uint32_t AddTable(const char* name, const char* alias);
    // The id of the column text, made on first use; 0 for a null text.
    uint32_t AddColumn(const char* text);
    // Joins optional below preserved; a refused edge changes nothing.
    int32_t AddEdge(Side preserved, Side optional);
    // Whether an accepted join holds the table.
    bool HoldsTable(uint32_t table) const { return FindNode(table) != nullptr; }
    // The largest number of tables in one tree of the graph.
    uint32_t LargestTree() const;
    void BuildJoinTrees();
    // Moves a join whose left operand is a join of two tables and whose right operand is a join down,
    // so that the escape nests on the right where it can.
    void Rearrange();
    // Joins whose left operand is itself a join.
    uint32_t CountLeftNested() const;
    // The FROM-list text of the join trees: {oj ...} groups separated by ",".
    std::string GetText(bool useAliases) const;

  private:
    struct Node;
    struct Join;
    struct Entry {
        uint32_t id;
        std::string key;
    };

    Node* FindNode(uint32_t table) const;
    static void Attach(Node* node, Node* parent, Side preserved, Side optional);
    static void Detach(Node* node);
    std::unique_ptr<Join> BuildJoinTree(const Node& node) const;
    static void Rearrange(std::unique_ptr<Join>& join);
    static uint32_t CountLeftNested(const Join& join);
    void Render(const Join& join, int depth, bool useAliases, std::string& text) const;
    std::string TableText(uint32_t id) const;
    std::string AliasText(uint32_t id) const;
    std::string ColumnText(uint32_t id) const;
    static uint32_t Intern(std::vector<Entry>& entries, const std::string& key);

    std::unique_ptr<Node> root_;
    std::vector<std::unique_ptr<Join>> joinTrees_;
    std::vector<Entry> tables_;
    std::vector<Entry> columns_;
};
