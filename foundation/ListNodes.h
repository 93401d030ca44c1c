#pragma once
// Nodes of the name-sorted singly linked lists that the meta-tag library keeps; their owners link them and
// keep the order.

#include <cstdint>
#include <utility>

#include "foundation/OwnedString.h"
#include "foundation/Text.h"

struct TextPairNode {
    // The name is copied, the value starts empty.
    TextPairNode(const CText& name, TextPairNode* next) : name(name), next(next) {}

    CText name;
    CText value;
    TextPairNode* next;
};

struct TextKeyNode {
    // The key is copied; the caller sets the value.
    TextKeyNode(const CText& key, TextKeyNode* next) : key(key), next(next) {}

    CText key;
    int32_t value = 0;
    TextKeyNode* next;
};

// A counted chain of nodes keyed by an owned string. Clear (and the destructor) frees every node with its
// key and value.
template <typename Value>
struct KeyedList {
    struct Node {
        OwnedString key;
        Value value;
        Node* next;
    };

    KeyedList() = default;
    KeyedList(const KeyedList&) = delete;
    KeyedList& operator=(const KeyedList&) = delete;
    ~KeyedList() { Clear(); }

    void Clear() {
        while (head != nullptr) delete std::exchange(head, head->next);
        count = 0;
    }

    Node* head = nullptr;
    uint32_t count = 0;
};
