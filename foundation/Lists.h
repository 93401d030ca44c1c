#pragma once
// A singly linked list holding copies of its values, and a forward iterator over it. Values of pointer
// instances are the pointers themselves: the list never owns what they point to.

#include <cstdint>
#include <type_traits>
#include <utility>

template <typename T>
class ListIterators;

template <typename T>
class Lists {
  public:
    class EmptyError {};

    struct Node {
        Node* next;
        T value;
    };

    Lists() = default;
    Lists(const Lists& other) {
        try {
            for (const Node* node = other.head; node != nullptr; node = node->next) Append(node->value);
        } catch (...) {
            Clear();
            throw;
        }
    }
    // Builds the copy first, so a failure leaves this list as it was.
    Lists& operator=(const Lists& other) {
        if (this != &other) {
            Lists copy(other);
            std::swap(head, copy.head);
        }
        return *this;
    }
    virtual ~Lists() { Clear(); }

    void Append(const T& value) {
        Node* node = new Node{nullptr, value};
        Node** link = &head;
        while (*link != nullptr) link = &(*link)->next;
        *link = node;
    }

    T& First() {
        if (head == nullptr) throw EmptyError();
        return head->value;
    }
    const T& First() const {
        if (head == nullptr) throw EmptyError();
        return head->value;
    }

    void Clear() {
        while (head != nullptr) {
            Node* node = head;
            head = node->next;
            delete node;
        }
    }

  private:
    template <typename>
    friend class ListIterators;

    Node* head = nullptr;
};

// ListIterators<T> walks a Lists<T>; ListIterators<const T> walks a const Lists<T>.
template <typename T>
class ListIterators {
    using Element = std::remove_const_t<T>;
    using List = std::conditional_t<std::is_const_v<T>, const Lists<Element>, Lists<Element>>;
    using Node = std::conditional_t<std::is_const_v<T>, const typename Lists<Element>::Node,
                                    typename Lists<Element>::Node>;

  public:
    class EndOfListError {};

    explicit ListIterators(List& list) : list(&list), current(list.head) {}
    virtual ~ListIterators() = default;

    bool AtEnd() const { return current == nullptr; }

    // The value at the iterator; EndOfListError past the end.
    T& Current() const {
        if (current == nullptr) throw EndOfListError();
        return current->value;
    }

    void Next() {
        if (current == nullptr) throw EndOfListError();
        current = current->next;
    }

    // Moves to the position'th value from the head and returns it; EndOfListError at or beyond the count.
    T& GetAt(uint32_t position) {
        current = list->head;
        for (uint32_t step = 0; step < position; ++step) Next();
        return Current();
    }

  private:
    List* list;
    Node* current;
};
