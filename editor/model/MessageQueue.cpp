/*
 * Keeps waiting messages in arrival order and drains them through MessageCenter::sendMessage with
 * a one-shot timer that re-arms itself.
 */
#include "editor/model/MessageQueue.h"

#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"

MessageQueue::MessageQueue(QObject *parent) : QTimer(parent)
{
    setSingleShot(true);
    setInterval(0);
    connect(this, &QTimer::timeout, this, &MessageQueue::Event_Action);
}

void MessageQueue::addMessage(const std::shared_ptr<Message> &msg)
{
    queue.push_back(msg);
    if (!isActive())
        start();
}

bool MessageQueue::isMessageInQueue(const fw::Variant &type, const fw::Variant &key, const fw::Variant &value) const
{
    for (const auto &msg : queue)
        if (msg->MessageType() == type && msg->Info(key) == value)
            return true;
    return false;
}

void MessageQueue::Event_Action()
{
    if (queue.empty())
        return;
    // Taken out before delivery, so receivers may queue more meanwhile and isMessageInQueue no
    // longer finds this one.
    std::shared_ptr<Message> msg = std::move(queue.front());
    queue.pop_front();
    MessageCenter::sendMessage(msg);
    // A receiver's addMessage may already have armed the timer; start() then just restarts it.
    if (!queue.empty())
        start();
}
