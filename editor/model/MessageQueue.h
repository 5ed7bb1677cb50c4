#pragma once
// The bus's deferred delivery: a one-shot 0 ms timer on the GUI thread that hands the oldest
// waiting message to MessageCenter::sendMessage, one message per firing, so the event loop
// (painting, input, other timers) runs between two deliveries. Used only by MessageCenter.

#include "framework/Variant.h"

#include <QTimer>

#include <deque>
#include <memory>

class Message;

class MessageQueue : public QTimer {
public:
    explicit MessageQueue(QObject *parent = nullptr);

    // Appends the message and arms the timer when it is off.
    void addMessage(const std::shared_ptr<Message> &msg);
    // True when a waiting message has that type and its entry under key equals value.
    bool isMessageInQueue(const fw::Variant &type, const fw::Variant &key, const fw::Variant &value) const;

    // The timer's firing: delivers the oldest message and re-arms while messages wait.
    // An error from a receiver ends the firing: the message is gone and the timer stays off
    // until the next addMessage.
    void Event_Action();

private:
    std::deque<std::shared_ptr<Message>> queue;
};
