#pragma once

// Shared by the control tests: a parent window that answers the editable question and records the
// private messages that reach it, and a responder that answers message boxes and records their texts.

#include "platform/MessageBox.h"
#include "platform/WindowMessages.h"

#include <QApplication>
#include <QWidget>
#include <functional>
#include <ostream>
#include <vector>

#include "EventWaits.h"

// Texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// A window that answers WM_QUERY_EDITABLE by its flag and records every message it is sent or posted.
class EditableParent : public QWidget, public IMessageHandler {
  public:
    struct Received {
        uint32_t message;
        WPARAM wParam;
        LPARAM lParam;
    };

    bool OnWindowMessage(uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& answer) override {
        received.push_back({message, wParam, lParam});
        if (message == WM_QUERY_EDITABLE) answer = editable ? 1 : 0;
        return true;
    }
    int Count(uint32_t message) const {
        int count = 0;
        for (const Received& each : received) count += each.message == message ? 1 : 0;
        return count;
    }

    bool editable = true;
    std::vector<Received> received;
};

// Answers every message box with the answer and records the texts; the previous responder comes back at
// the end of the scope.
class MessageBoxAnswers {
  public:
    explicit MessageBoxAnswers(int answer = IDOK)
        : previous_(SetMessageBoxResponder([this](const MessageBoxRequest& request) {
              texts.push_back(request.text);
              styles.push_back(request.style);
              return this->answer;
          })),
          answer(answer) {}
    ~MessageBoxAnswers() { SetMessageBoxResponder(previous_); }

  private:
    MessageBoxResponder previous_;

  public:
    int answer;
    std::vector<QString> texts;
    std::vector<uint32_t> styles;
};

// Delivers the messages posted so far.
inline void DeliverPostedMessages() {
    QCoreApplication::sendPostedEvents(nullptr, 0);
}
