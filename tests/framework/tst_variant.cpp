/*
 * Checks the dynamic value type and the ordered dictionary that uses it as key and value. Equality
 * and hashing come first, because the dictionary finds its keys through them: numbers match across
 * integer and floating kinds, text matches without regard to case, and objects match by identity.
 * The later tests build on that with insertion order, revision changes, removals, copies and
 * moves, ending in a long pseudo-random comparison with a plain vector. Two shared objects at
 * namespace scope serve the tests that need a fixed identity.
 */
#include "framework/Dictionary.h"
#include "framework/Exception.h"
#include "framework/Variant.h"

#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

struct Base : fw::Object {
    int tag = 0;
};
// Its virtual table and field come first in Derived, so the Base part sits at a non-zero offset. A
// Base pointer and a Derived pointer to one object therefore hold different addresses.
struct Other {
    virtual ~Other() = default;
    int x = 0;
};
// The Object part is not at the start of the complete object.
struct Derived : Other, Base {};

// Both live until the program ends, so data rows may hold raw pointers to them.
std::shared_ptr<Derived> sharedA = std::make_shared<Derived>();
std::shared_ptr<Derived> sharedB = std::make_shared<Derived>();

} // namespace

// QTest's addColumn and QFETCH pass values through the meta-type system, which has to know the
// type.
Q_DECLARE_METATYPE(fw::Variant)

class TestVariant : public QObject {
    Q_OBJECT
private slots:
    void equality_data()
    {
        QTest::addColumn<fw::Variant>("a");
        QTest::addColumn<fw::Variant>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("nil") << fw::Variant() << fw::Variant(nullptr) << true;
        QTest::newRow("nil vs 0") << fw::Variant() << fw::Variant(0) << false;
        QTest::newRow("int") << fw::Variant(3) << fw::Variant(qint64(3)) << true;
        // Equal across kinds, so the integer 1 and the double 1.0 must also give the same hash.
        QTest::newRow("int vs double") << fw::Variant(1) << fw::Variant(1.0) << true;
        QTest::newRow("int vs fraction") << fw::Variant(1) << fw::Variant(1.5) << false;
        QTest::newRow("double") << fw::Variant(2.5) << fw::Variant(2.5) << true;
        QTest::newRow("bool") << fw::Variant(true) << fw::Variant(true) << true;
        QTest::newRow("bool vs int") << fw::Variant(true) << fw::Variant(1) << false;
        QTest::newRow("text case") << fw::Variant("Name") << fw::Variant(QStringLiteral("nAME")) << true;
        // Case is ignored beyond ASCII as well, and the UTF-32 source makes no difference.
        QTest::newRow("text accents") << fw::Variant("\u00C4rger") << fw::Variant(std::u32string(U"\u00E4RGER")) << true;
        QTest::newRow("text differs") << fw::Variant("abc") << fw::Variant("abd") << false;
        QTest::newRow("text vs number") << fw::Variant("1") << fw::Variant(1) << false;
        // The two stored pointers differ by the offset of Base, so comparing bare addresses
        // without adjusting them would call one object two.
        QTest::newRow("same object, base and derived")
            << fw::Variant(std::static_pointer_cast<Base>(sharedA)) << fw::Variant(sharedA) << true;
        QTest::newRow("same object, raw and shared") << fw::Variant(sharedA.get()) << fw::Variant(sharedA) << true;
        QTest::newRow("different objects") << fw::Variant(sharedA) << fw::Variant(sharedB) << false;
        QTest::newRow("object vs nil") << fw::Variant(sharedA) << fw::Variant() << false;
    }
    void equality()
    {
        QFETCH(fw::Variant, a);
        QFETCH(fw::Variant, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        // Only equal values need equal hashes; unequal ones may collide, so nothing is checked for
        // them.
        if (equal)
            QCOMPARE(a.hash(), b.hash());
    }

    void conversionsAndText()
    {
        QCOMPARE(fw::Variant(1.5).toString(), QStringLiteral("1.5"));
        QCOMPARE(fw::Variant(-42).toString(), QStringLiteral("-42"));
        QCOMPARE(fw::Variant(false).toString(), QStringLiteral("False"));
        QCOMPARE(fw::Variant().toString(), QString());
        // The fraction is cut off, not rounded: 2.9 gives 2.
        QCOMPARE(fw::Variant(2.9).toInteger(), qint64(2));
        // U+1F600 takes two UTF-16 units but must come back as one UTF-32 character.
        QCOMPARE(fw::Variant(U"\U0001F600x").toU32String(), std::u32string(U"\U0001F600x"));
        QCOMPARE(fw::Variant(sharedA).toString(), QStringLiteral("(anonymous namespace)::Derived"));
        // The result has to point at the Base part; the unadjusted address would land in Other.
        QCOMPARE(fw::Variant(sharedA).toObject<Base>(), static_cast<Base *>(sharedA.get()));
        QCOMPARE(fw::Variant(std::static_pointer_cast<Base>(sharedA)).toShared<Derived>(), sharedA);
        QCOMPARE(fw::Variant(sharedA.get()).toShared<Derived>(), nullptr); // raw: no owner
        // A value that holds no object gives null instead of raising.
        QCOMPARE(fw::Variant(7).toObject<Base>(), nullptr);
    }

    void objectReferencesOwnOrGuard()
    {
        auto made = std::make_shared<Base>();
        std::weak_ptr<Base> watch = made;
        fw::Variant strong(made);
        // From here the variant is the only owner, so the weak pointer shows whether it really
        // keeps a reference.
        made.reset();
        QVERIFY(!watch.expired()); // the value keeps its object alive
        strong = fw::Variant();
        QVERIFY(watch.expired());

        // A raw QObject is watched, not owned: after the delete the variant reads as null instead
        // of dangling.
        auto *obj = new QObject;
        fw::Variant guarded(obj);
        const fw::Variant again(obj);
        QCOMPARE(guarded.toObject<QObject>(), obj);
        delete obj;
        QCOMPARE(guarded.toObject<QObject>(), nullptr);
        QVERIFY(guarded == again); // identity still compares
    }

    void dictionaryKeepsInsertionOrder()
    {
        fw::Dictionary d;
        d.setValue("b", 1);
        d.setValue(2, "two");
        d.setValue("a", 3);
        // The entries are now b=10, 2="two", a=3. The key at index 0 and the count of 3 show that
        // no fourth entry was added.
        d.setValue("B", 10); // same key as "b": keeps its place
        QCOMPARE(d.count(), 3);
        QVERIFY(d.key(0) == fw::Variant("b"));
        QCOMPARE(d.value("b").toInteger(), qint64(10));
        // The key was stored as the integer 2; equal numbers are one key.
        QVERIFY(d.hasKey(2.0));
        QVERIFY(d.remove("b"));
        QVERIFY(!d.remove("b"));
        // A removed key loses its place, so adding it again puts it last: 2, a, b.
        d.setValue("b", 4);
        QCOMPARE(d.keys(), (std::vector<fw::Variant>{2, "a", "b"}));
        QCOMPARE(d.values(), (std::vector<fw::Variant>{"two", 3, 4}));
        QVERIFY(d.lookup("missing").isNil());
        QCOMPARE(d.lookup("missing", 5).toInteger(), qint64(5));
        // Asking for a missing key raises here, whereas lookup gives nil or the caller's default.
        QVERIFY_THROWS_EXCEPTION(fw::KeyNotFoundException, d.value("missing"));
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, d.key(3));
    }

    // What is worked out from a dictionary is kept until its revision moves: every change of
    // its entries must move it, and reading must not.
    void dictionaryRevisionMovesOnEveryChange()
    {
        fw::Dictionary d;
        fw::Dictionary other;
        other.setValue("x", 1);
        std::uint64_t seen = d.revision();
        // Compares with the last revision seen and then takes over the current one, so each call
        // reports only what happened since the call before.
        const auto moved = [&] {
            const bool m = d.revision() != seen;
            seen = d.revision();
            return m;
        };
        d.setValue("a", 1);
        QVERIFY(moved());
        d.setValue("A", 2); // an existing key: only the value changes
        QVERIFY(moved());
        d.setValue("b", 3);
        QVERIFY(moved());
        (void)d.value("a"), (void)d.lookup("c"), (void)d.hasKey("b"), (void)d.key(0), (void)d.keys();
        QVERIFY(!moved());
        QVERIFY(d.remove("a"));
        QVERIFY(moved());
        d.clear();
        QVERIFY(moved());
        d = other;
        QVERIFY(moved());
        QCOMPARE(d.count(), 1);
        // Assignment does not compare contents, so a cached result is dropped even when the
        // entries are the same.
        d = other; // the same entries again: still counts as a change
        QVERIFY(moved());
        d = std::move(other);
        QVERIFY(moved());
        // A dictionary moved away from is left empty, and its revision moves too.
        fw::Dictionary taken = std::move(d);
        QVERIFY(moved());
        QCOMPARE(d.count(), 0);
        QCOMPARE(taken.count(), 1);
        std::uint64_t before = taken.revision();
        d = std::move(taken);
        QVERIFY(taken.revision() != before);
        QCOMPARE(taken.count(), 0);
        // The source emptied by the earlier move is filled again, and that must move its revision
        // too.
        before = other.revision();
        other = d;
        QVERIFY(other.revision() != before);
    }

    void largeDictionaryFindsKeysAfterRemovals()
    {
        fw::Dictionary d;
        std::vector<std::shared_ptr<Base>> objects;
        // Each round adds an object key and a text key, 400 entries in all, so the later removals
        // leave gaps between neighbours that stay.
        for (int i = 0; i < 200; ++i) {
            objects.push_back(std::make_shared<Base>());
            d.setValue(objects.back(), i);
            d.setValue(QStringLiteral("Key%1").arg(i), i);
        }
        for (int i = 0; i < 200; i += 2)
            QVERIFY(d.remove(QStringLiteral("KEY%1").arg(i)));
        // The 100 even-numbered texts are gone, found under another spelling than the one stored:
        // 400 - 100 = 300.
        QCOMPARE(d.count(), 300);
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(d.lookup(objects[i]).toInteger(), qint64(i));
            QCOMPARE(d.hasKey(QStringLiteral("key%1").arg(i)), i % 2 == 1);
        }
        // A fresh object with the same contents is not found, because objects match by identity.
        QVERIFY(!d.hasKey(std::make_shared<Base>()));
        d.setValue("late", 1);
        QVERIFY(d.key(d.count() - 1) == fw::Variant("late"));
        QCOMPARE(d.lookup("LATE").toInteger(), qint64(1));
    }

    // The hash index must find exactly what a scan by equality finds, through growth, values
    // replaced in place, removals and copies, for keys of every kind (equal numbers of both
    // kinds, texts differing in case, objects).
    void indexedDictionaryAgreesWithAScan()
    {
        std::vector<std::shared_ptr<Base>> objects;
        for (int i = 0; i < 40; ++i)
            objects.push_back(std::make_shared<Base>());
        // Maps a number to one of 200 choices: r % 40 picks n and (r / 40) % 5 the kind. For
        // example, r = 45 gives n = 5 and kind 1, so 5.0, which is the same key as the integer 5
        // from r = 5. As those two kinds coincide, there are 160 distinct keys.
        const auto keyOf = [&](std::uint32_t r) -> fw::Variant {
            const int n = int(r % 40);
            switch ((r / 40) % 5) {
            case 0: return n;
            case 1: return double(n); // equals the integer n
            case 2: return n + 0.5;
            // Bit 16 picks the spelling only; both spellings are one key.
            case 3: return (r & 0x10000) ? QStringLiteral("KEY%1").arg(n) : QStringLiteral("key%1").arg(n);
            default: return objects[std::size_t(n)];
            }
        };
        using Reference = std::vector<std::pair<fw::Variant, fw::Variant>>;
        // The reference search: a linear scan that uses nothing but equality, so it does not
        // depend on hashes.
        const auto at = [](auto &ref, const fw::Variant &key) {
            return std::find_if(ref.begin(), ref.end(), [&](const auto &e) { return e.first == key; });
        };
        // Checks the order of the keys, then looks up every possible key, so that absent keys are
        // tested as well as present ones.
        const auto same = [&](const fw::Dictionary &d, const Reference &ref) {
            QCOMPARE(d.count(), int(ref.size()));
            for (int i = 0; i < d.count(); ++i)
                QVERIFY(d.key(i) == ref[std::size_t(i)].first);
            for (std::uint32_t r = 0; r < 400; ++r) {
                // The factor copies r into the upper 16 bits, so odd r set bit 16 and ask for the
                // upper-case spelling. Modulo 200 it is 137, which shares no factor with 200, so
                // the 400 rounds reach each choice twice.
                const fw::Variant key = keyOf(r * 0x10001u);
                const auto e = at(ref, key);
                QCOMPARE(d.hasKey(key), e != ref.end());
                if (e != ref.end())
                    QVERIFY(d.value(key) == e->second);
            }
        };
        fw::Dictionary d;
        Reference ref;
        std::uint32_t seed = 12345;
        for (int step = 0; step < 3000; ++step) {
            // Unsigned arithmetic wraps by definition, and the fixed start value makes each run
            // repeat the same steps. The low bits of such a generator repeat after short periods,
            // hence the shift before the key is chosen.
            seed = seed * 1103515245u + 12345u;
            const fw::Variant key = keyOf(seed >> 8);
            // Insertions alone first (the index grows), then removals among them.
            if (step >= 1000 && (seed >> 4) % 7 == 0) {
                const auto e = at(ref, key);
                QCOMPARE(d.remove(key), e != ref.end());
                if (e != ref.end())
                    ref.erase(e);
            } else {
                // Replacing in place keeps the entry's position in the reference, as the
                // dictionary must.
                if (auto e = at(ref, key); e != ref.end())
                    e->second = step;
                else
                    ref.emplace_back(key, step);
                // Odd steps pass a named key, even steps temporaries, so both ways of handing over
                // arguments are used.
                if (step % 2)
                    d.setValue(key, step);
                else
                    d.setValue(fw::Variant(key), fw::Variant(step));
                QCOMPARE(d.count(), int(ref.size()));
            }
            // During the insert-only phase the full comparison runs more often, to catch an entry
            // lost while the index grows.
            if (step % 100 == 99 && step < 1000)
                same(d, ref);
            if (step % 500 == 499) {
                same(d, ref);
                // A copy and a moved dictionary keep finding, and change apart from the original.
                fw::Dictionary copy = d;
                copy.setValue("extra", 1);
                QVERIFY(!d.hasKey("EXTRA"));
                same(d, ref);
                // Once "extra" is removed from the moved dictionary, it must match the reference
                // again, order included.
                fw::Dictionary moved = std::move(copy);
                QVERIFY(moved.hasKey("extra"));
                QVERIFY(moved.remove("extra"));
                same(moved, ref);
            }
        }
        same(d, ref);
    }
};

QTEST_GUILESS_MAIN(TestVariant)
#include "tst_variant.moc"
