#pragma once

#include <cstdint>
#include <new>

#include "foundation/Text.h"

// The doubly linked lists that hold the parameters of a DLL action and of its executor. The program
// appends only, never inserts in front of a node.

// A node: its links, a key text (unused by the program, always empty) and the object, which the node
// never deletes.
template <class T>
struct TDNode {
    TDNode(T* object, const CText& key) : key(key), object(object) {}
    virtual ~TDNode() = default;
    TDNode(const TDNode&) = delete;
    TDNode& operator=(const TDNode&) = delete;

    TDNode* next = nullptr;
    TDNode* previous = nullptr;
    CText key;
    T* object;
};

// A node that deletes its object when its list owned it at insertion.
template <class T>
struct TINode : TDNode<T> {
    TINode(T* object, const CText& key, bool owns) : TDNode<T>(object, key), owns(owns) {}
    ~TINode() override {
        if (owns) delete this->object;
    }

    bool owns;
};

template <class T, class Node>
class TListImpBase {
  public:
    TListImpBase() = default;
    virtual ~TListImpBase() { RemoveAll(); }
    TListImpBase(const TListImpBase&) = delete;
    TListImpBase& operator=(const TListImpBase&) = delete;

    uint32_t GetCount() const { return count_; }

    // Appends object (any position at or beyond the count appends); 0, or -1 when no node could be made.
    int32_t Insert(T* object, int32_t position = -1, const CText& key = CText()) {
        static_cast<void>(position);  // inserting in front of a node is never asked for
        Node* node = MakeNode(object, key);
        if (node == nullptr) return -1;
        node->previous = last_;
        if (last_ != nullptr) last_->next = node;
        last_ = node;
        if (first_ == nullptr) first_ = node;
        ++count_;
        return 0;
    }

    // Unlinks and deletes the node at index (its object too when the node owns it); nothing past the end.
    void RemoveAt(uint32_t index) {
        TDNode<T>* node = NodeAt(index);
        if (node == nullptr) return;
        if (node->previous != nullptr) {
            node->previous->next = node->next;
        } else {
            first_ = node->next;
        }
        if (node->next != nullptr) {
            node->next->previous = node->previous;
        } else {
            last_ = node->previous;
        }
        delete node;
        --count_;
    }

    // Removes the last node until the list is empty.
    void RemoveAll() {
        while (count_ > 0) RemoveAt(count_ - 1);
    }

    // The object at index, null past the end.
    T* GetAt(uint32_t index) const {
        TDNode<T>* node = NodeAt(index);
        return node != nullptr ? node->object : nullptr;
    }

  protected:
    virtual Node* MakeNode(T* object, const CText& key) = 0;

  private:
    TDNode<T>* NodeAt(uint32_t index) const {
        if (index >= count_) return nullptr;
        if (index == count_ - 1) return last_;  // emptying from the end stays linear
        TDNode<T>* node = first_;
        for (uint32_t i = 0; i < index; ++i) node = node->next;
        return node;
    }

    TDNode<T>* first_ = nullptr;
    TDNode<T>* last_ = nullptr;
    uint32_t count_ = 0;
};

// A list that never deletes its objects.
template <class T>
class TDListImp : public TListImpBase<T, TDNode<T>> {
  protected:
    TDNode<T>* MakeNode(T* object, const CText& key) override {
        return new (std::nothrow) TDNode<T>(object, key);
    }
};

// A list whose nodes delete their objects when the list owns them (as every list of the program does).
template <class T>
class TIListImp : public TListImpBase<T, TINode<T>> {
  public:
    explicit TIListImp(bool owns = true) : owns_(owns) {}

  protected:
    TINode<T>* MakeNode(T* object, const CText& key) override {
        return new (std::nothrow) TINode<T>(object, key, owns_);
    }

  private:
    bool owns_;
};
