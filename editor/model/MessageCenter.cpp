#include "editor/model/MessageCenter.h"

#include "editor/model/Message.h"
#include "editor/model/MessageQueue.h"
#include "editor/model/MessageReceiver.h"
#include "framework/Exception.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class MessageReceiverAccess {
public:
    static std::weak_ptr<char> life(const MessageReceiver *r) { return r->life_; }
};

namespace {

struct Registration {
    fw::Variant type;
    std::vector<MessageReceiver *> receivers; // in order of registration, each once
};

struct Bus {
    std::optional<std::vector<Registration>> messages; // nil until the first registration
    QPointer<MessageQueue> queue;                       // nil until the first accepted queueMessage
    std::size_t lastFound = 0;                          // where findType last found an object type
};

// Never destroyed, so receivers that die during static destruction still find it.
Bus &bus()
{
    static Bus *b = new Bus;
    return *b;
}

std::vector<Registration>::iterator findType(std::vector<Registration> &regs, const fw::Variant &type)
{
    // Types are objects (the senders): compared by identity without the general equality.
    // An object has one registration at most, so the one found last, when it still has that
    // identity, is the one (a sender sends a message for every line it colours).
    if (const void *object = type.identity()) {
        std::size_t &last = bus().lastFound;
        if (last < regs.size() && regs[last].type.identity() == object)
            return regs.begin() + std::ptrdiff_t(last);
        const auto it = std::find_if(regs.begin(), regs.end(), [&](const Registration &r) { return r.type.identity() == object; });
        if (it != regs.end())
            last = std::size_t(it - regs.begin());
        return it;
    }
    return std::find_if(regs.begin(), regs.end(), [&](const Registration &r) { return r.type == type; });
}

} // namespace

MessageReceiver::~MessageReceiver()
{
    MessageCenter::unregisterReceiver(this);
}

namespace MessageCenter {

void registerForMessage(MessageReceiver *receiver, const fw::Variant &type)
{
    if (!receiver)
        throw fw::NilObjectException(QStringLiteral("registerForMessage was given no receiver."));
    auto &messages = bus().messages;
    if (!messages)
        messages.emplace();
    auto it = findType(*messages, type);
    if (it == messages->end()) {
        messages->push_back({type, {}});
        it = messages->end() - 1;
    }
    if (std::find(it->receivers.begin(), it->receivers.end(), receiver) == it->receivers.end())
        it->receivers.push_back(receiver);
}

void unregisterForMessage(MessageReceiver *receiver, const fw::Variant &type)
{
    auto &messages = bus().messages;
    if (!messages)
        return;
    auto it = findType(*messages, type);
    if (it == messages->end())
        return;
    auto r = std::find(it->receivers.begin(), it->receivers.end(), receiver);
    if (r == it->receivers.end())
        return;
    it->receivers.erase(r);
    if (it->receivers.empty())
        messages->erase(it);
}

void unregisterReceiver(MessageReceiver *receiver)
{
    auto &messages = bus().messages;
    if (!messages)
        return;
    for (Registration &reg : *messages)
        std::erase(reg.receivers, receiver);
    std::erase_if(*messages, [](const Registration &reg) { return reg.receivers.empty(); });
}

void sendMessage(const std::shared_ptr<Message> &msg)
{
    auto &messages = bus().messages;
    if (!messages)
        return;
    if (!msg)
        throw fw::NilObjectException(QStringLiteral("sendMessage was given no message."));
    auto it = findType(*messages, msg->MessageType());
    if (it == messages->end())
        return;
    // The receivers at this moment: registering or unregistering during the delivery does not
    // change who gets this message. A single receiver (the usual case: the editor that owns
    // the sender) needs no list.
    if (it->receivers.size() == 1) {
        it->receivers.front()->receiveMessage(msg);
        return;
    }
    std::vector<std::pair<MessageReceiver *, std::weak_ptr<char>>> snapshot;
    snapshot.reserve(it->receivers.size());
    for (MessageReceiver *r : it->receivers)
        snapshot.emplace_back(r, MessageReceiverAccess::life(r));
    for (auto &[receiver, life] : snapshot)
        if (!life.expired())
            receiver->receiveMessage(msg);
}

void queueMessage(const std::shared_ptr<Message> &msg)
{
    Bus &b = bus();
    if (!b.messages || !msg)
        return;
    if (!b.queue)
        b.queue = new MessageQueue(QCoreApplication::instance());
    b.queue->addMessage(msg);
}

bool isMessageInQueue(const fw::Variant &type, const fw::Variant &key, const fw::Variant &value)
{
    const Bus &b = bus();
    return b.queue && b.queue->isMessageInQueue(type, key, value);
}

} // namespace MessageCenter
