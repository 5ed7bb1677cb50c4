#pragma once
// The message bus of the process: model objects (the line table, the highlighter, the
// completion pop-up) notify the editor control that owns them without knowing it.
// Receivers register for a message type (the sending object); a message goes to the
// receivers of its type either at once (sendMessage) or later from the GUI thread's event
// loop, one per turn (queueMessage). Everything runs on the GUI thread; nothing is locked.

#include "framework/Variant.h"

#include <memory>

class Message;
class MessageReceiver;

namespace MessageCenter {

// Adds the receiver to the type's receivers; registering twice changes nothing.
// A null receiver raises NilObjectException.
void registerForMessage(MessageReceiver *receiver, const fw::Variant &type);
// Removes the receiver from the type (and the type once it has no receivers left).
void unregisterForMessage(MessageReceiver *receiver, const fw::Variant &type);
// Removes the receiver from every type. A receiver's destructor does this itself.
void unregisterReceiver(MessageReceiver *receiver);

// Delivers at once, on the calling thread, to the receivers registered for the message's
// type when the call starts; returns when the last has returned. A receiver registered
// during the delivery does not get the message; one unregistered during it still does,
// unless it was destroyed. An error from a receiver leaves at once and reaches the caller.
// Nothing happens before the first registration; after it a null message raises
// NilObjectException.
void sendMessage(const std::shared_ptr<Message> &msg);
// Appends the message to the queue for later delivery through sendMessage (to the receivers
// registered at that time). Before the first registration, or for a null message, nothing
// happens: the message is dropped.
void queueMessage(const std::shared_ptr<Message> &msg);
// True when a message still waiting in the queue has that type and Info(key) equal to value.
bool isMessageInQueue(const fw::Variant &type, const fw::Variant &key, const fw::Variant &value);

} // namespace MessageCenter
