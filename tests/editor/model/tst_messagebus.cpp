/*
 * Exercises MessageCenter, the process-wide bus that carries a Message to the receivers registered
 * for its type, either at once through sendMessage or later from the event loop through
 * queueMessage. The delivery tests make their own Sender, register Recorder objects for it, pass
 * numbered messages and then read what the recorders kept or logged. Registry and queue are
 * reached through static calls, so their state runs on from one test to the next, and the first
 * test needs a bus on which nothing has registered yet. The last tests look at Message itself: its
 * entries, conversions and text form.
 */
#include "editor/model/Message.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/MessageReceiver.h"
#include "framework/Exception.h"

#include <QtTest>

#include <functional>

namespace {

// An object without content whose identity serves as message type and sender. A fresh one per test
// keeps registrations from other tests from matching.
struct Sender : fw::Object {};

// Receiver that keeps what reaches it. The shared pointers in got hold the messages alive after
// delivery, so a test can compare them by address. log and onReceive are optional; several
// recorders can share one log to show the order among them.
struct Recorder : MessageReceiver {
    QStringList *log = nullptr;
    QString name;
    std::vector<std::shared_ptr<Message>> got;
    std::function<void(const std::shared_ptr<Message> &)> onReceive;

    explicit Recorder(QString n = {}, QStringList *l = nullptr) : log(l), name(std::move(n)) {}
    void receiveMessage(const std::shared_ptr<Message> &msg) override
    {
        // Recording comes before the callback, so a delivery is counted even when onReceive
        // changes the registry or destroys another receiver.
        got.push_back(msg);
        if (log)
            *log << name + QLatin1Char(':') + msg->Info(1).toString();
        if (onReceive)
            onReceive(msg);
    }
};

// Uses s both as type and as sender, so a registration for s and a queue lookup with s match the
// same message. The code goes under key 1, the entry Recorder logs: code 7 at a recorder named r
// reads r:7.
std::shared_ptr<Message> makeMessage(const std::shared_ptr<Sender> &s, int code)
{
    auto msg = std::make_shared<Message>(fw::Variant(s), fw::Variant(s));
    msg->AddInfo(1, code);
    return msg;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, in one process, which is what
// lets the first slot see a bus without a registry. A slot ending in _data fills the rows for the
// slot of the same name and is not a test itself.
class TestMessageBus : public QObject {
    Q_OBJECT
private slots:
    // Must run first: the registry comes into being with the first registration.
    void queueBeforeAnyRegistrationIsDropped()
    {
        auto s = std::make_shared<Sender>();
        MessageCenter::queueMessage(makeMessage(s, 7));
        QVERIFY(!MessageCenter::isMessageInQueue(fw::Variant(s), 1, 7));
        MessageCenter::sendMessage(nullptr); // no registry yet: nothing happens
        Recorder r;
        MessageCenter::registerForMessage(&r, fw::Variant(s));
        // Turns the event loop long enough for a queued message to fire. r is registered by now,
        // so a message merely held back would show up in got.
        QTest::qWait(20);
        QVERIFY(r.got.empty());
    }

    void queuedMessagesArriveInOrderOnePerFiring()
    {
        auto s = std::make_shared<Sender>();
        QStringList log;
        Recorder r(QStringLiteral("r"), &log);
        // Something posted during a delivery runs before the next delivery: the event loop
        // turns between two messages.
        r.onReceive = [&](const std::shared_ptr<Message> &) {
            // Posted to the event loop rather than run here, so its log entry lands after the
            // delivery that posted it. Were all three messages delivered in one firing, the log
            // would read r:1, r:2, r:3 and then loop three times.
            QMetaObject::invokeMethod(this, [&] { log << QStringLiteral("loop"); }, Qt::QueuedConnection);
        };
        MessageCenter::registerForMessage(&r, fw::Variant(s));
        for (int code = 1; code <= 3; ++code)
            MessageCenter::queueMessage(makeMessage(s, code));
        QVERIFY(r.got.empty()); // nothing is delivered inside queueMessage
        // Waits for three deliveries plus three posted entries, since the last loop entry comes
        // after the last delivery.
        QTRY_COMPARE(log.size(), 6);
        QCOMPARE(log, (QStringList{"r:1", "loop", "r:2", "loop", "r:3", "loop"}));
    }

    void isMessageInQueueUntilDelivered()
    {
        auto s = std::make_shared<Sender>();
        auto other = std::make_shared<Sender>();
        Recorder r;
        MessageCenter::registerForMessage(&r, fw::Variant(s));
        // Code 0 makes sure that a zero value counts as a match and is not taken for a missing
        // entry.
        MessageCenter::queueMessage(makeMessage(s, 0));
        QVERIFY(MessageCenter::isMessageInQueue(fw::Variant(s), 1, 0));
        QVERIFY(MessageCenter::isMessageInQueue(fw::Variant(s), 1, 0.0)); // numbers by value
        QVERIFY(!MessageCenter::isMessageInQueue(fw::Variant(s), 1, 3));
        QVERIFY(!MessageCenter::isMessageInQueue(fw::Variant(other), 1, 0));
        QTRY_COMPARE(r.got.size(), size_t(1));
        QVERIFY(!MessageCenter::isMessageInQueue(fw::Variant(s), 1, 0));
    }

    // Receivers are looked up when the message fires, not when it is queued: early is registered
    // at queueing time and gets nothing, late comes afterwards and gets code 1.
    void queuedMessageGoesToReceiversAtFiringTime()
    {
        auto s = std::make_shared<Sender>();
        auto early = std::make_unique<Recorder>();
        MessageCenter::registerForMessage(early.get(), fw::Variant(s));
        MessageCenter::queueMessage(makeMessage(s, 1));
        MessageCenter::unregisterForMessage(early.get(), fw::Variant(s));
        Recorder late;
        MessageCenter::registerForMessage(&late, fw::Variant(s));
        QTRY_COMPARE(late.got.size(), size_t(1));
        QVERIFY(early->got.empty());

        // All receivers gone before the firing: the message is consumed without effect.
        MessageCenter::queueMessage(makeMessage(s, 2));
        MessageCenter::unregisterReceiver(&late);
        // With no receiver left there is no delivery to wait for, so the emptied queue is the sign
        // that the firing took place. The count below still stands at 1 from the first message.
        QTRY_VERIFY(!MessageCenter::isMessageInQueue(fw::Variant(s), 1, 2));
        QCOMPARE(late.got.size(), size_t(1));
    }

    void sendDeliversToSnapshotOfReceivers()
    {
        auto s = std::make_shared<Sender>();
        QStringList log;
        Recorder a(QStringLiteral("a"), &log), b(QStringLiteral("b"), &log), c(QStringLiteral("c"), &log);
        Recorder latecomer(QStringLiteral("late"), &log);
        // a is called first and changes the registry in the middle of the send. It also removes
        // itself, so this callback does not run again for code 2.
        a.onReceive = [&](const std::shared_ptr<Message> &) {
            MessageCenter::unregisterForMessage(&a, fw::Variant(s));
            MessageCenter::unregisterForMessage(&b, fw::Variant(s));
            MessageCenter::registerForMessage(&latecomer, fw::Variant(s));
        };
        for (Recorder *r : {&a, &b, &c})
            MessageCenter::registerForMessage(r, fw::Variant(s));

        MessageCenter::sendMessage(makeMessage(s, 1));
        // b still gets code 1 although a has just unregistered it, and latecomer gets nothing yet.
        QCOMPARE(log, (QStringList{"a:1", "b:1", "c:1"}));

        log.clear();
        MessageCenter::sendMessage(makeMessage(s, 2));
        // Now the changes count: a and b are out, and latecomer follows c because it registered
        // later.
        QCOMPARE(log, (QStringList{"c:2", "late:2"}));
    }

    // An unregistered receiver still gets the message under way, but a destroyed one has to be
    // passed over. b is gone before its turn, without the test having unregistered it, and the
    // send must still go on to c.
    void receiverDestroyedDuringSendIsSkipped()
    {
        auto s = std::make_shared<Sender>();
        Recorder a;
        auto b = std::make_unique<Recorder>();
        Recorder c;
        a.onReceive = [&](const std::shared_ptr<Message> &) { b.reset(); };
        for (Recorder *r : {&a, b.get(), &c})
            MessageCenter::registerForMessage(r, fw::Variant(s));
        MessageCenter::sendMessage(makeMessage(s, 1));
        QCOMPARE(a.got.size(), size_t(1));
        QCOMPARE(c.got.size(), size_t(1));
    }

    // The bus remembers where it last found a sender; registrations coming and going before
    // and after it must not send a message to another sender's receivers.
    void eachSenderReachesItsOwnReceiversAsTheRegistryChanges()
    {
        // Four senders with one receiver each, registered in the order 0, 1, 2, 3, so that sender
        // 3 holds the last place.
        std::vector<std::shared_ptr<Sender>> senders;
        std::vector<std::unique_ptr<Recorder>> receivers;
        for (int i = 0; i < 4; ++i) {
            senders.push_back(std::make_shared<Sender>());
            receivers.push_back(std::make_unique<Recorder>());
            MessageCenter::registerForMessage(receivers.back().get(), fw::Variant(senders.back()));
        }
        // Clears the four recorders, sends from sender i and expects one message at receiver i and
        // none at the other three. Clearing first lets the same check serve after each change of
        // the registry.
        const auto send = [&](int i, int code) {
            for (auto &r : receivers)
                r->got.clear();
            MessageCenter::sendMessage(makeMessage(senders[std::size_t(i)], code));
            for (int k = 0; k < 4; ++k) {
                const bool own = k == i;
                QCOMPARE(receivers[std::size_t(k)]->got.size(), size_t(own ? 1 : 0));
            }
        };
        // The second send repeats the first with nothing changed in between, so the remembered
        // place is still right.
        send(3, 1);
        send(3, 1);
        // The registrations before the one found last move down a place.
        MessageCenter::unregisterReceiver(receivers[0].get());
        // The order is now 1, 2, 3: sender 3 has gone from index 3 to 2, and sender 2 from index 2
        // to 1.
        send(3, 2);
        send(2, 2);
        // The first sender comes back after the others: it takes a place the last one held.
        MessageCenter::registerForMessage(receivers[0].get(), fw::Variant(senders[0]));
        // The order is now 1, 2, 3, 0, so index 3, where sender 3 was first found, belongs to
        // sender 0.
        send(0, 3);
        send(3, 3);
        MessageCenter::unregisterReceiver(receivers[3].get());
        for (auto &r : receivers)
            r->got.clear();
        // Sender 3 has no receiver any more. Its message must reach nobody, in particular not
        // receiver 0, which has moved into the place it held.
        MessageCenter::sendMessage(makeMessage(senders[3], 4));
        for (auto &r : receivers)
            QVERIFY(r->got.empty());
        send(0, 4);
        for (auto &r : receivers)
            MessageCenter::unregisterReceiver(r.get());
    }

    // Registrations are not counted: after two of them a single unregister ends delivery, so code
    // 2 leaves the size at 1.
    void registeringTwiceDeliversOnce()
    {
        auto s = std::make_shared<Sender>();
        Recorder r;
        MessageCenter::registerForMessage(&r, fw::Variant(s));
        MessageCenter::registerForMessage(&r, fw::Variant(s));
        MessageCenter::sendMessage(makeMessage(s, 1));
        QCOMPARE(r.got.size(), size_t(1));
        MessageCenter::unregisterForMessage(&r, fw::Variant(s));
        MessageCenter::sendMessage(makeMessage(s, 2));
        QCOMPARE(r.got.size(), size_t(1));
        MessageCenter::unregisterForMessage(&r, fw::Variant(s)); // not registered: nothing
    }

    void unregisterReceiverLeavesEveryTypeOthersStay()
    {
        auto s1 = std::make_shared<Sender>();
        auto s2 = std::make_shared<Sender>();
        Recorder gone, stays;
        for (const auto &s : {s1, s2}) {
            MessageCenter::registerForMessage(&gone, fw::Variant(s));
            MessageCenter::registerForMessage(&stays, fw::Variant(s));
        }
        // One call drops gone from both types, while stays keeps its two registrations and gets
        // codes 1 and 2.
        MessageCenter::unregisterReceiver(&gone);
        MessageCenter::sendMessage(makeMessage(s1, 1));
        MessageCenter::sendMessage(makeMessage(s2, 2));
        QVERIFY(gone.got.empty());
        QCOMPARE(stays.got.size(), size_t(2));
    }

    void receiverAnswersThroughTheMessage()
    {
        auto s = std::make_shared<Sender>();
        Recorder r;
        // Works because sendMessage calls the receivers before it returns: the entry added here
        // under key 2 can be read by the sender right after the call.
        r.onReceive = [](const std::shared_ptr<Message> &msg) { msg->AddInfo(2, "answer"); };
        MessageCenter::registerForMessage(&r, fw::Variant(s));
        auto msg = makeMessage(s, 1);
        MessageCenter::sendMessage(msg);
        QCOMPARE(msg->Info(2).toString(), QStringLiteral("answer"));
        QCOMPARE(r.got.front().get(), msg.get()); // the message itself, not a copy
    }

    void messageEntriesAndErrors()
    {
        auto s = std::make_shared<Sender>();
        Message m{fw::Variant(s), fw::Variant(s)};
        QCOMPARE(m.InfoCount(), 0);
        QVERIFY(m.Info(1).isNil());
        // A second AddInfo with a key already present replaces the value: 4 gives way to 5 and the
        // count stays 1.
        m.AddInfo(1, 4);
        m.AddInfo(1, 5);
        QCOMPARE(m.InfoCount(), 1);
        QCOMPARE(m.Info(1).toInteger(), qint64(5));
        QVERIFY(m.MessageType() == fw::Variant(s));
        QVERIFY(m.Sender() == fw::Variant(s));

        // A null message throws here, whereas the first test sees it ignored. The difference is
        // the registry, so this check relies on an earlier slot having registered something.
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, MessageCenter::sendMessage(nullptr));
        MessageCenter::queueMessage(nullptr); // dropped
        QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, MessageCenter::registerForMessage(nullptr, fw::Variant(s)));
    }

    // integerInfo reads what Info(key).toInteger() reads, for every kind of key and value.
    void integerInfoReadsAsInfo_data()
    {
        // The first rows vary the kind of key, so both ways of reading must agree on which keys
        // count as 2. The later rows keep the integer key 2 and vary the value to be converted.
        QTest::addColumn<fw::Variant>("key");
        QTest::addColumn<fw::Variant>("value");
        QTest::newRow("integer") << fw::Variant(2) << fw::Variant(7);
        QTest::newRow("double key, whole") << fw::Variant(2.0) << fw::Variant(7);
        QTest::newRow("double key, not whole") << fw::Variant(2.5) << fw::Variant(7);
        QTest::newRow("text key") << fw::Variant("2") << fw::Variant(7);
        QTest::newRow("Boolean key") << fw::Variant(true) << fw::Variant(7);
        QTest::newRow("double value") << fw::Variant(2) << fw::Variant(-3.75);
        QTest::newRow("text value") << fw::Variant(2) << fw::Variant("12");
        QTest::newRow("Boolean value") << fw::Variant(2) << fw::Variant(true);
    }
    void integerInfoReadsAsInfo()
    {
        QFETCH(fw::Variant, key);
        QFETCH(fw::Variant, value);
        auto s = std::make_shared<Sender>();
        Message m{fw::Variant(s), fw::Variant(s)};
        m.AddInfo(1, 5);
        m.AddInfo(key, value);
        m.AddInfo("x", 9);
        // No row adds an entry under 0 or 3, so these two compare the results for a missing key.
        for (const int64_t k : {int64_t(0), int64_t(1), int64_t(2), int64_t(3)})
            QCOMPARE(m.integerInfo(k), m.Info(k).toInteger());
    }

    void toStringListsTypeAndEntries()
    {
        auto s = std::make_shared<Sender>();
        Message m{fw::Variant(s), fw::Variant(s)};
        m.AddInfo(1, 2);
        m.AddInfo(2, "Line");
        m.AddInfo(3, 1.5);
        m.AddInfo("flag", true);
        // Entries appear in the order they were added, each closed by a newline, the last one
        // included.
        QCOMPARE(m.ToString(), QStringLiteral("Type: %1\n1: 2\n2: Line\n3: 1.5\nflag: True\n")
                                   .arg(fw::Variant(s).toString()));
        QVERIFY(fw::Variant(s).toString().contains(QLatin1String("Sender")));
    }
};

// The main without a GUI still sets up a QCoreApplication, whose event loop the queued deliveries
// need.
QTEST_GUILESS_MAIN(TestMessageBus)
#include "tst_messagebus.moc"
