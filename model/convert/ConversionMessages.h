#pragma once

#include <cstdint>

#include "foundation/Lists.h"
#include "foundation/Text.h"

// One message about a change a conversion made that the user should know of.
class MessageObject {
  public:
    MessageObject() = default;
    MessageObject(int32_t kind, int32_t number, const char* text, int32_t detail, const CText& action);
    virtual ~MessageObject() = default;

    int32_t kind = 0;  // 1 for messages reported by a converter
    int32_t number = 0;
    CText text;  // kept whole: the longer messages pass 255 characters with the names they quote
    int32_t detail = 0;
    CText action;  // the name of the action the message is about; empty for a text converted on its own
};

// The messages of one conversion, in the order they were reported; the caller creates the queue, hands it
// to the converter and shows the messages afterwards.
class MessageQueue {
  public:
    virtual ~MessageQueue() = default;

    void Add(const MessageObject& message) { messages_.Append(message); }
    int32_t GetCount() const;
    // The message at index (counted from 0); null past the end.
    const MessageObject* GetAt(int32_t index) const;

  private:
    Lists<MessageObject> messages_;
};

// Base of the converters of previous-version material: reports messages into the caller's queue.
class CConverter {
  public:
    // queue may be null: the messages are then dropped.
    explicit CConverter(MessageQueue* queue) : messages_(queue) {}
    virtual ~CConverter() = default;
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    virtual void ReportMessage(int32_t number, const char* text, int32_t detail,
                               const CText& action = CText());

  protected:
    MessageQueue* Messages() const { return messages_; }

  private:
    MessageQueue* messages_;
};
