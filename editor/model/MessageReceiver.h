#pragma once
// What a receiver of the message bus implements. The bus cannot own its receivers (the
// editor control is a widget that Qt owns), so a receiver leaves the registry on its own
// when it is destroyed, and a delivery in progress skips a receiver destroyed meanwhile.

#include <memory>

class Message;

class MessageReceiver {
public:
    MessageReceiver() = default;
    // A copy is another receiver: it starts unregistered, with a life token of its own.
    MessageReceiver(const MessageReceiver &) {}
    MessageReceiver &operator=(const MessageReceiver &) { return *this; }
    virtual ~MessageReceiver();

    // Called once per delivered message on every receiver registered for its type.
    virtual void receiveMessage(const std::shared_ptr<Message> &msg) = 0;

private:
    friend class MessageReceiverAccess;
    // Expires with the receiver; a delivery snapshot holds weak copies of it.
    std::shared_ptr<char> life_ = std::make_shared<char>();
};
