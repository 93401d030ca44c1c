/*
 * Passes messages from a converter to its caller: ReportMessage builds a MessageObject of kind 1
 * and appends it to the caller's queue, which is read afterwards by index.
 */
#include "model/convert/ConversionMessages.h"

MessageObject::MessageObject(int32_t kind, int32_t number, const char* text, int32_t detail,
                             const CText& action)
    : kind(kind), number(number), text(text), detail(detail), action(action) {}

int32_t MessageQueue::GetCount() const {
    int32_t count = 0;
    for (ListIterators<const MessageObject> it(messages_); !it.AtEnd(); it.Next()) ++count;
    return count;
}

// Each call walks from the front; a negative index matches nothing and gives null too.
const MessageObject* MessageQueue::GetAt(int32_t index) const {
    ListIterators<const MessageObject> it(messages_);
    for (int32_t i = 0; !it.AtEnd(); it.Next(), ++i) {
        if (i == index) return &it.Current();
    }
    return nullptr;
}

void CConverter::ReportMessage(int32_t number, const char* text, int32_t detail, const CText& action) {
    if (messages_ != nullptr) messages_->Add(MessageObject(1, number, text, detail, action));
}
