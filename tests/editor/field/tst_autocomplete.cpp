/*
 * Checks completion and placeholder jumps in the editor control through a subclass that exposes
 * inherited members and plays the owner. A test fills in the offered words and their common
 * prefix, calls start() to place text and caret, then triggers a fetch, an inline suggestion, a
 * key or the list window. The handler in the subclass builds its answer from those fields at the
 * time of the call and logs the prefix, so a test can check both the question and the outcome.
 * start() empties that log and the last suggestion, so it has to come before the action under
 * test. Tests that send keys or look at the focus use the shown variant; the placeholder tests
 * first highlight their text as PHP.
 */
#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextSegment.h"
#include "editor/syntax/AutocompleteOptions.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/SuggestionWindow.h"
#include "framework/Desktop.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"
#include "../../support/EventLoop.h"

#include <QApplication>
#include <QListWidget>
#include <QtTest>

namespace {

// Converts to QString so that a failed QCOMPARE prints both values. Offsets agree between the two
// forms only for characters that take one UTF-16 unit, which holds for the texts used here.
QString text(const std::u32string &s)
{
    return QString::fromStdU32String(s);
}

// The control with its autocomplete insides in reach, and an owner that offers a fixed list
// of completions (none while `offered` holds "nil") and writes down every prefix it is asked.
class Field : public CustomEditField {
public:
    using CustomEditField::AutocompleteEOL;
    using CustomEditField::AutocompleteManual;
    using CustomEditField::AutocompleteOptionSelected;
    using CustomEditField::CurrentAutocompleteOptions;
    using CustomEditField::currentSuggestionWindow;
    using CustomEditField::CurrentWord;
    using CustomEditField::fetchAutocompleteOptions;
    using CustomEditField::lines;
    using CustomEditField::OptionForTrailingSuggestion;
    using CustomEditField::trailingSuggestion;

    // The null answer needs a list that is exactly the one word "nil"; a longer list containing
    // that word would be offered as it stands.
    QStringList offered;
    // Passed on as it is, not computed from `offered`. A test may therefore give a shorter prefix
    // than the words really share, such as foo for foobar and foobaz.
    QString common;
    // Only the offered words that start with the typed component.
    bool narrow = false;
    // In the order asked, requests answered with null or an empty list included.
    QStringList asked;

    // The handler captures `this` and reads the fields when it runs, so a test can change
    // `offered` between two fetches without installing a new handler. It is an ordinary member and
    // can be replaced or set to null, as noOptions does.
    Field()
    {
        AutocompleteOptionsForPrefix = [this](const std::u32string &prefix) -> std::shared_ptr<AutocompleteOptions> {
            // Logged before the nil check, so that a request answered with null still counts as
            // asked.
            asked << text(prefix);
            if (offered == QStringList{QStringLiteral("nil")})
                return nullptr;
            // Prefix and CurrentPathComponent are not set here. currentWordAndPrefix expects them
            // filled after a fetch, so that is the control's part of the work.
            auto options = std::make_shared<AutocompleteOptions>();
            // The part after the last dot: "x.foob" gives "foob", and "obj." gives an empty
            // string, which any word starts with, so narrowing drops nothing there.
            const QString typed = text(prefix).section(QLatin1Char('.'), -1);
            // With `narrow` set and "foob" typed, foo and fooqux are dropped and foobar stays.
            // When nothing matches, the result is an options object with an empty list, not null.
            for (const QString &o : offered)
                if (!narrow || o.startsWith(typed, Qt::CaseInsensitive))
                    options->Options.push_back(o.toStdU32String());
            options->LongestCommonPrefix = common.toStdU32String();
            return options;
        };
    }

    // The text with the caret at offset (-1: the end), and no suggestion yet.
    void start(const std::u32string &s, int32_t caret = -1)
    {
        // The text goes in before the caret, because an assignment puts the selection back to 0
        // and TextLength() has to measure the new text.
        setText(s);
        setSelStart(caret < 0 ? TextLength() : caret);
        // Cleared after the caret is placed, since moving it with autocomplete on can ask the
        // owner and leave a suggestion. Whatever a test reads later then comes from its own
        // action.
        trailingSuggestion.clear();
        OptionForTrailingSuggestion.clear();
        asked.clear();
    }

    // What moving the caret to the end of a line does with autocomplete on.
    void suggest()
    {
        // Emptied first, so that an empty suggestion afterwards means that nothing was offered,
        // not that an older one was missed. OptionForTrailingSuggestion is left as it is; start()
        // is what clears it.
        trailingSuggestion.clear();
        AutocompleteEOL();
    }

    QString suggestion() const { return text(trailingSuggestion); }
    // Null when no window is open, and also when the object held is not a SuggestionWindow.
    SuggestionWindow *suggestionWindow() const { return qobject_cast<SuggestionWindow *>(currentSuggestionWindow.data()); }
};

// Shown and focused, as a user types into it.
struct ShownField : Field {
    // The widget is shown before it asks for activation and focus, since a hidden one cannot hold
    // the keyboard focus. The constructor does not wait for the window system to answer, so tests
    // that expect the focus back use the retrying macros.
    ShownField()
    {
        resize(300, 200);
        show();
        activateWindow();
        setFocus();
    }
};

} // namespace

class TestAutocomplete : public QObject {
    Q_OBJECT
private slots:
    // QTest calls this before each test function and each data row, so none of them depends on the
    // folder an earlier one left behind.
    void init() { fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources"); }

    // The current word is the run of word characters and dots around the caret; the owner is
    // asked for all of it, and the typed component is what follows its last dot.
    void currentWordAndPrefix_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("wordStart");
        QTest::addColumn<int>("wordLength");
        QTest::addColumn<QString>("asked"); // "-" = the owner is not asked
        QTest::addColumn<QString>("component");
        // The word starts at 2, behind "x ", and is 6 long. The caret at 8 stands at its end, and
        // "na" is what follows the dot.
        QTest::newRow("qualified name") << "x obj.na" << 8 << 2 << 6 << "obj.na" << "na";
        QTest::newRow("ends with a dot") << "obj." << 4 << 0 << 4 << "obj." << "";
        QTest::newRow("several dots") << "a.b.cd e" << 5 << 0 << 6 << "a.b.cd" << "cd";
        // The caret at 3 splits the word into "pri" and "ntln", yet the whole word is asked for
        // and is also the component.
        QTest::newRow("the word goes on after the caret") << "println(x)" << 3 << 0 << 7 << "println" << "println";
        // The dot at 2 forms a word of length 1 by itself, but there is no name in it to complete.
        QTest::newRow("a lone dot") << "a . b" << 3 << 2 << 1 << "-" << "";
        // The word at 4 is still found with its 3 characters, but none of them stands before the
        // caret, so there is nothing typed to complete.
        QTest::newRow("caret at the word's start") << "foo bar" << 4 << 4 << 3 << "-" << "";
        // The caret stands between the two blanks. The word is then empty and lies at the caret,
        // so its offset is 2 and its length 0.
        QTest::newRow("between blanks") << "a  b" << 2 << 2 << 0 << "-" << "";
        QTest::newRow("empty text") << "" << 0 << 0 << 0 << "-" << "";
    }
    void currentWordAndPrefix()
    {
        QFETCH(QString, input);
        QFETCH(int, caret);
        QFETCH(int, wordStart);
        QFETCH(int, wordLength);
        QFETCH(QString, asked);
        QFETCH(QString, component);
        Field field;
        // One word is on offer and `narrow` is off, so the list is not what makes a fetch fail;
        // the "-" rows fail because of the caret's place.
        field.offered = {QStringLiteral("name")};
        field.start(input.toStdU32String(), caret);
        // Read before the fetch, so that the offsets are also checked in the rows where the owner
        // is not asked.
        const auto word = field.CurrentWord();
        QCOMPARE(word->Offset, wordStart);
        QCOMPARE(word->Length(), wordLength);
        const bool found = field.fetchAutocompleteOptions();
        QCOMPARE(found, asked != QLatin1String("-"));
        // The exact list is compared, so asking twice for one fetch would fail just as asking for
        // the wrong text would.
        QCOMPARE(field.asked, asked == QLatin1String("-") ? QStringList() : QStringList{asked});
        if (found) {
            QCOMPARE(text(field.CurrentAutocompleteOptions()->Prefix), asked);
            QCOMPARE(text(field.CurrentAutocompleteOptions()->CurrentPathComponent), component);
        } else {
            QVERIFY(!field.CurrentAutocompleteOptions());
        }
    }

    // No handler, no options object or an empty list: no options, no suggestion, no window.
    void noOptions_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<bool>("handler");
        // The list holds a word here to show that it makes no difference once the handler is gone.
        QTest::newRow("no handler") << QStringList{"x"} << false;
        QTest::newRow("nil") << QStringList{"nil"} << true;
        QTest::newRow("empty list") << QStringList{} << true;
    }
    void noOptions()
    {
        QFETCH(QStringList, offered);
        QFETCH(bool, handler);
        ShownField field;
        field.offered = offered;
        if (!handler)
            field.AutocompleteOptionsForPrefix = nullptr;
        field.start(U"fo");
        // Three fetches in a row: with the row's list, with foo, and with the row's list again.
        // The last one has to drop the options that the second one left.
        field.fetchAutocompleteOptions();
        field.offered = {QStringLiteral("foo")};
        // True in the rows that have a handler. Without one, foo is on the list but cannot be
        // asked for, so the result is false.
        QVERIFY(field.fetchAutocompleteOptions() == handler); // a fetch replaces the options
        field.offered = offered;
        QVERIFY(!field.fetchAutocompleteOptions());
        QVERIFY(!field.CurrentAutocompleteOptions());
        field.suggest();
        QCOMPARE(field.suggestion(), QString());
        field.AutocompleteManual();
        QVERIFY(!field.currentSuggestionWindow);
        QCOMPARE(field.Text(), std::u32string(U"fo"));
    }

    // The grey suggestion after the caret: the rest of the common prefix and an ellipsis for
    // several options, the rest of a single option unless the whole text already is it.
    void inlineSuggestion_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("common");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<QString>("accepts");
        // fo is typed and foo is common, which leaves "o". Accepting gives the common foo, not one
        // of the two options, and the ellipsis is not part of it.
        QTest::newRow("two options") << "fo" << QStringList{"foo", "foobar"} << "foo" << "o…" << "foo";
        // Nothing of the common prefix is left to show, so the ellipsis alone tells that there are
        // more options.
        QTest::newRow("typed the common prefix") << "foo" << QStringList{"foo", "foobar"} << "foo" << "…" << "foo";
        // The typed foob is longer than the common foo. The rest then counts as empty, and the
        // text to accept stays foo.
        QTest::newRow("typed past the common prefix") << "x.foob" << QStringList{"foobar", "foobaz"} << "foo" << "…"
                                                      << "foo";
        // The single-option rows leave the common prefix empty: the suggestion comes from the
        // option itself, println less the three typed letters.
        QTest::newRow("one option") << "pri" << QStringList{"println"} << "" << "ntln" << "println";
        // The comparison ignores case, so PRI leaves the same rest, and the text to accept keeps
        // the option's own case.
        QTest::newRow("one option, other case") << "PRI" << QStringList{"println"} << "" << "ntln" << "println";
        // The component after the dot is empty, so the rest is the whole option.
        QTest::newRow("after a dot") << "obj." << QStringList{"name"} << "" << "name" << "name";
        // Here even the option to accept is empty, unlike in the last row, where the word is
        // complete but other text stands before it.
        QTest::newRow("the whole text is the option") << "println" << QStringList{"println"} << "" << "" << "";
        QTest::newRow("the whole text, other case") << "PrintLn" << QStringList{"println"} << "" << "" << "";
        QTest::newRow("the word is, the text is not") << "x println" << QStringList{"println"} << "" << ""
                                                      << "println";
    }
    void inlineSuggestion()
    {
        QFETCH(QString, input);
        QFETCH(QStringList, offered);
        QFETCH(QString, common);
        QFETCH(QString, suggestion);
        QFETCH(QString, accepts);
        Field field;
        field.EnableAutocomplete = true;
        field.offered = offered;
        field.common = common;
        // This also empties OptionForTrailingSuggestion, so an empty value in the `accepts` column
        // shows that suggest() left it unset.
        field.start(input.toStdU32String());
        field.suggest();
        QCOMPARE(field.suggestion(), suggestion);
        QCOMPARE(text(field.OptionForTrailingSuggestion), accepts);
    }

    // fo with foo and foobar: accepting the suggestion completes the common prefix, after
    // which only the window is left to offer, and Escape there leaves the text alone.
    void acceptTheSuggestionThenOpenTheWindow()
    {
        // Declared before the field, so that it is destroyed after it and is still there while the
        // field goes away.
        fw::FakeDesktop desktop;
        ShownField field;
        field.EnableAutocomplete = true;
        field.offered = {QStringLiteral("foo"), QStringLiteral("foobar")};
        field.common = QStringLiteral("foo");
        field.start(U"x fo");
        field.suggest();
        QCOMPARE(field.suggestion(), QStringLiteral("o…"));
        // A suggestion with letters to add is accepted in place: fo at offset 2 becomes foo and
        // the caret moves from 4 to 5. The ellipsis is not inserted, and the window stays closed
        // although there are two options.
        field.AutocompleteManual();
        QCOMPARE(field.Text(), std::u32string(U"x foo"));
        QCOMPARE(field.CaretPos(), 5);
        QVERIFY(!field.currentSuggestionWindow);

        field.suggest();
        QCOMPARE(field.suggestion(), QStringLiteral("…"));
        // The suggestion is now a bare ellipsis with nothing to insert, so the same command opens
        // the window instead.
        field.AutocompleteManual();
        // QPointer turns null when the window is deleted, which lets the test tell closing from
        // destruction.
        QPointer<SuggestionWindow> window = field.suggestionWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->optionList->count(), 2);
        QCOMPARE(window->optionList->item(1)->text(), QStringLiteral("foobar"));

        QTest::keyClick(window->optionList, Qt::Key_Escape);
        QVERIFY(!field.currentSuggestionWindow);
        QCOMPARE(field.Text(), std::u32string(U"x foo"));
        // The field lets go of the window at once, as checked above, but the object itself may be
        // destroyed later in the event loop, hence the retry.
        QTRY_VERIFY(window.isNull());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(&field));
    }

    // Pri with the option Println: the standard case replaces what was typed, case and all;
    // without it only the missing rest is added. A selection is replaced whole. Nothing
    // before the word is ever replaced, the caret standing inside it included.
    void acceptedCase_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("caretAt");
        QTest::addColumn<bool>("standardCase");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        // The word starts at 2, behind "a(". The three letters pri give way to the 7 of Println,
        // so the caret ends at 2 + 7 = 9.
        QTest::newRow("standard case") << "a(pri" << -1 << true << false << "a(Println" << 9;
        // The typed pri stays and "ntln" is added behind it, which leaves the lower-case p in
        // place. The length and the caret are the same as in the row above.
        QTest::newRow("as typed") << "a(pri" << -1 << false << false << "a(println" << 9;
        QTest::newRow("selection, standard case") << "a(pri" << -1 << true << true << "Println" << 7;
        // The selection takes the typed letters away, so there is nothing to keep the case of, and
        // the option goes in as it is spelled even without the standard case.
        QTest::newRow("selection, as typed") << "a(pri" << -1 << false << true << "Println" << 7;
        // The caret at 5 stands behind pri. Those three letters are replaced by Println and the
        // "nt" behind the caret stays, which gives Printlnnt with the caret at 9, in front of that
        // "nt".
        QTest::newRow("caret inside the word") << "a(print" << 5 << true << false << "a(Printlnnt" << 9;
    }
    void acceptedCase()
    {
        QFETCH(QString, input);
        QFETCH(int, caretAt);
        QFETCH(bool, standardCase);
        QFETCH(bool, selectAll);
        QFETCH(QString, result);
        QFETCH(int, caret);
        Field field;
        field.EnableAutocomplete = true;
        field.AutocompleteAppliesStandardCase = standardCase;
        field.offered = {QStringLiteral("Println")};
        field.start(input.toStdU32String(), caretAt);
        field.suggest();
        // Without a suggestion, AutocompleteManual() would take another path than the one tested
        // here.
        QVERIFY(!field.suggestion().isEmpty());
        if (selectAll) {
            // Selected after suggest(), which needs the caret behind the word. The option is then
            // applied directly, so that this branch tests the replacement alone.
            field.SelectAll();
            field.AutocompleteOptionSelected(field.OptionForTrailingSuggestion);
        } else {
            field.AutocompleteManual();
        }
        QCOMPARE(text(field.Text()), result);
        QCOMPARE(field.CaretPos(), caret);
        QCOMPARE(field.SelLength(), 0);
    }

    void emptyOptionChangesNoText()
    {
        Field field;
        field.offered = {QStringLiteral("foo")};
        field.start(U"fo");
        // The options are fetched first, so that an empty choice meets a known word. It must
        // neither remove fo nor complete it to foo.
        field.fetchAutocompleteOptions();
        field.AutocompleteOptionSelected(U"");
        QCOMPARE(field.Text(), std::u32string(U"fo"));
    }

    // Off, nothing a user does asks the owner: no typing, no caret move, no trigger.
    void disabledNeverAsks()
    {
        ShownField field;
        field.offered = {QStringLiteral("foo"), QStringLiteral("foobar")};
        field.common = QStringLiteral("foo");
        QStringList triggered;
        // Answers true, so a key that did reach it would also start a completion and show in the
        // checks on the text and the window.
        field.ShouldTriggerAutocomplete = [&](const QString &key, bool) {
            triggered << key;
            return true;
        };
        field.start(U"x ");
        QTest::keyClicks(&field, QStringLiteral("fo"));
        QTest::keyClick(&field, Qt::Key_Escape);
        // Left and then Right bring the caret back to the end of the line, where a suggestion
        // would be due. The two setSelStart() calls below do the same from code.
        QTest::keyClick(&field, Qt::Key_Left);
        QTest::keyClick(&field, Qt::Key_Right);
        field.setSelStart(1);
        field.setSelStart(field.TextLength());
        // Shows that the typed keys did arrive, so the empty logs are not a matter of lost input.
        QCOMPARE(field.Text(), std::u32string(U"x fo"));
        QCOMPARE(field.asked, QStringList());
        QCOMPARE(triggered, QStringList());
        QCOMPARE(field.suggestion(), QString());
        QVERIFY(!field.currentSuggestionWindow);

        // The counter-check: the same field and the same Escape reach both handlers once the flag
        // is on, so they were able to record something all along.
        field.EnableAutocomplete = true;
        QTest::keyClick(&field, Qt::Key_Escape);
        QVERIFY(!field.asked.isEmpty());
        // Exactly one entry, for the Escape just pressed; the keys sent while the flag was off
        // have not been kept for later.
        QCOMPARE(triggered, QStringList{QString(QChar(27))});
    }

    // The key path offers keys to the trigger, Escape and Ctrl combinations included; the
    // owner's True runs the manual completion instead of the key.
    void keyTrigger_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("take");
        QTest::addColumn<QString>("offeredKey");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("window");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << true << QString(QChar(27)) << "foo" << true;
        QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << int(Qt::ControlModifier) << true << " " << "foo" << true;
        QTest::newRow("a letter taken") << int(Qt::Key_X) << 0 << true << "x" << "foo" << true;
        // The trigger is asked here too, but its False lets the key through, so x is typed behind
        // foo and no window opens.
        QTest::newRow("a letter declined") << int(Qt::Key_X) << 0 << false << "x" << "foox" << false;
    }
    void keyTrigger()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, take);
        QFETCH(QString, offeredKey);
        QFETCH(QString, result);
        QFETCH(bool, window);
        fw::FakeDesktop desktop;
        // Declared before the field, like the desktop, so that both outlive it.
        fw::FakeSystemSettings settings;
        ShownField field;
        field.EnableAutocomplete = true;
        field.offered = {QStringLiteral("foo"), QStringLiteral("foobar")};
        field.common = QStringLiteral("foo");
        QStringList triggered;
        field.ShouldTriggerAutocomplete = [&](const QString &k, bool found) {
            // The flag is logged next to the key. It is expected to be set in the four rows, since
            // foo has two options when the key arrives.
            triggered << k + (found ? QStringLiteral("|found") : QStringLiteral("|none"));
            return take;
        };
        // foo already is the common prefix, so a key that is taken has no letters to add and has
        // to end in the window. That is why the taken rows keep the text foo.
        field.start(U"foo");
        // The modifiers go both into the faked system state and into the key event, so the two
        // sources agree whichever one is read.
        settings.modifiers = Qt::KeyboardModifiers(modifiers);
        QTest::keyClick(&field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(triggered, QStringList{offeredKey + QStringLiteral("|found")});
        QCOMPARE(text(field.Text()), result);
        QCOMPARE(bool(field.currentSuggestionWindow), window);
    }

    // The window opens at the caret's point on the screen, or where the owner says; keys
    // typed there reach the text and narrow the list, and a choice replaces the typed word.
    void windowPositionAndChoice()
    {
        fw::FakeDesktop desktop;
        ShownField field;
        field.EnableAutocomplete = true;
        field.offered = {QStringLiteral("foo"), QStringLiteral("foobar"), QStringLiteral("fooqux")};
        field.common = QStringLiteral("foo");
        field.narrow = true;
        // The caret at 4 stands between foo and the closing bracket, so this is not the end of the
        // line.
        field.start(U"(foo)", 4);
        QPoint caretPoint;
        bool moveIt = false;
        // Notes the proposed point, then overwrites it whatever it returns. While `moveIt` is
        // false the window must still open at the noted point, which shows that the new
        // coordinates count only together with True.
        field.ShouldDisplaySuggestionWindowAtPos = [&](int32_t &x, int32_t &y) {
            caretPoint = QPoint(x, y);
            x = 300;
            y = 200;
            return moveIt;
        };
        field.AutocompleteManual();
        QPointer<SuggestionWindow> window = field.suggestionWindow();
        QVERIFY(window);
        QCOMPARE(window->pos(), caretPoint);
        const QPoint fieldOnScreen = field.mapToGlobal(QPoint(0, 0));
        QVERIFY(caretPoint.x() > fieldOnScreen.x()); // after "(foo", in screen coordinates
        QVERIFY(caretPoint.y() >= fieldOnScreen.y());
        QTest::keyClick(window->optionList, Qt::Key_Escape);
        // The first window has to be gone before the second is opened, so that the checks below
        // cannot meet the old one.
        QTRY_VERIFY(window.isNull());

        moveIt = true;
        field.AutocompleteManual();
        window = field.suggestionWindow();
        QVERIFY(window);
        QCOMPARE(window->pos(), QPoint(300, 200));
        QCOMPARE(window->optionList->count(), 3);

        // Typed inside the line, where no caret move refreshes the options.
        QTest::keyClick(window->optionList, Qt::Key_B);
        // b goes in at 4 and makes the word foob. Only foobar starts with that, so the list
        // shrinks from three entries to one, in the same window object.
        QCOMPARE(field.Text(), std::u32string(U"(foob)"));
        QVERIFY(window->isVisible());
        QCOMPARE(field.suggestionWindow(), window.data());
        QCOMPARE(window->optionList->count(), 1);
        // Takes the one entry left. The word foob at 1 is replaced by foobar, so the caret ends at
        // 1 + 6 = 7, in front of the bracket, which stays.
        QTest::keyClick(window->optionList, Qt::Key_Return);
        QCOMPARE(field.Text(), std::u32string(U"(foobar)"));
        QCOMPARE(field.CaretPos(), 7);
        QVERIFY(!field.currentSuggestionWindow);
        QTRY_VERIFY(window.isNull());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(&field));
    }

    // A key that leaves no option closes the window as Escape would.
    void typingPastEveryOption()
    {
        fw::FakeDesktop desktop;
        ShownField field;
        // EnableAutocomplete is left off here and in the next test: calling AutocompleteManual()
        // directly opens the window without it.
        field.offered = {QStringLiteral("foo"), QStringLiteral("foobar")};
        field.common = QStringLiteral("foo");
        field.narrow = true;
        field.start(U"foo");
        field.AutocompleteManual();
        QPointer<SuggestionWindow> window = field.suggestionWindow();
        QVERIFY(window);
        // fooz matches neither word. The letter still has to reach the text although the window
        // closes on it.
        QTest::keyClick(window->optionList, Qt::Key_Z);
        QCOMPARE(field.Text(), std::u32string(U"fooz"));
        QVERIFY(!field.currentSuggestionWindow);
        QTRY_VERIFY(window.isNull());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(&field));
    }

    // A focus lost by the window cancels it without taking the focus back.
    void windowLosingTheFocus()
    {
        fw::FakeDesktop desktop;
        ShownField field;
        field.offered = {QStringLiteral("foo"), QStringLiteral("foobar")};
        field.common = QStringLiteral("foo");
        field.start(U"foo");
        field.AutocompleteManual();
        QPointer<SuggestionWindow> window = field.suggestionWindow();
        QVERIFY(window);
        // The window must really be active before it can lose the focus; otherwise showing the
        // other widget would test nothing.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QTRY_VERIFY(!field.currentSuggestionWindow);
        QTRY_VERIFY(window.isNull());
        QCOMPARE(field.Text(), std::u32string(U"foo"));
        // Looked at after the window is destroyed, so that a focus handed back during closing
        // would be noticed.
        QVERIFY(QApplication::focusWidget() != &field);
    }

    // Placeholders: the next one after the caret, lines in a folded block passed over, and
    // from the top again after the last.
    void nextPlaceholder_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("foldLine"); // -1: none
        QTest::addColumn<QString>("caretBefore");
        QTest::addColumn<QStringList>("visits");
        const QString folded = QStringLiteral("$a = {{first}};\nif (x) {\n  {{hidden}};\n}\n$b = {{last}};");
        QTest::newRow("down, over the fold, and round") << folded << 1 << "" << QStringList{"first", "last", "first"};
        QTest::newRow("unfolded") << folded << -1 << "" << QStringList{"first", "hidden", "last", "first"};
        QTest::newRow("after the last on its line") << "{{a}} x {{b}} y" << -1 << "y" << QStringList{"a", "b", "a"};
        // The caret is at 0, exactly where {{a}} begins, so the first jump goes to b, and a is
        // reached by starting again from the top.
        QTest::newRow("one starting at the caret is not next") << "{{a}} {{b}}" << -1 << "{{a}}" << QStringList{"b", "a"};
    }
    void nextPlaceholder()
    {
        QFETCH(QString, input);
        QFETCH(int, foldLine);
        QFETCH(QString, caretBefore);
        QFETCH(QStringList, visits);
        Field field;
        highlightAsPhp(field, input, foldLine);
        field.setSelStart(caretBefore.isEmpty() ? 0 : int32_t(input.indexOf(caretBefore)));
        QStringList visited;
        // Each jump starts from the selection the last one left, so the test covers the order of
        // visits and the turn back to the top.
        for (int i = 0; i < visits.size(); ++i) {
            field.SelectNextPlaceholder();
            visited << placeholderAtSelection(field, input);
        }
        QCOMPARE(visited, visits);
    }

    void noPlaceholderChangesNothing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("foldLine");
        // Single braces do not make a placeholder.
        QTest::newRow("none at all") << "plain {text}\nmore" << -1;
        QTest::newRow("only one, folded away") << "if (x) {\n  {{hidden}};\n}\nend" << 0;
    }
    void noPlaceholderChangesNothing()
    {
        QFETCH(QString, input);
        QFETCH(int, foldLine);
        Field field;
        highlightAsPhp(field, input, foldLine);
        // Placed away from both ends of the text, so that a jump to the top or to the end would
        // show as a move.
        field.setSelStart(field.TextLength() - 2);
        // Set up after the caret is placed, so that this move is not counted.
        QSignalSpy changes(&field, &CustomEditField::SelChanged);
        field.SelectNextPlaceholder();
        QCOMPARE(changes.count(), 0);
        QCOMPARE(field.SelStart(), field.TextLength() - 2);
        QCOMPARE(field.SelLength(), 0);
    }

private:
    // The text highlighted by the bundled PHP definition (placeholders are {{name}}), with
    // the block starting on foldLine folded.
    static void highlightAsPhp(Field &field, const QString &input, int foldLine)
    {
        auto php = std::make_shared<HighlightDefinition>();
        QVERIFY(php->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/PHP.lst"))));
        field.setText(input.toStdU32String());
        // Listens before the definition is assigned, so that the signal cannot be missed even if
        // it comes during the assignment.
        QSignalSpy complete(&field, &CustomEditField::HighlightingComplete);
        field.setSyntaxDefinition(php);
        // Completion may come only after events have run. Waiting for it makes sure that the block
        // starts are known before folding and that the jumps work on highlighted text.
        QVERIFY(testsupport::spinUntil([&] { return complete.count() > 0; }));
        if (foldLine >= 0) {
            field.setEnableLineFoldings(true);
            // The two checks around the toggle make sure that the line really opens a block and
            // that the line below is hidden, so the fold tests cannot pass on an unfolded text.
            QVERIFY(field.lines()->getLine(foldLine)->isBlockStart);
            field.lines()->toggleLineFolding(foldLine);
            QVERIFY(!field.lines()->getLine(foldLine + 1)->visible);
        }
    }

    // The label of the placeholder the selection lies in, "none" when it lies in none.
    static QString placeholderAtSelection(const Field &field, const QString &input)
    {
        // Searches the plain input instead of asking the control, which keeps the expected result
        // independent of it. This works because the jumps select text without changing it.
        static const QRegularExpression placeholder(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
        for (auto it = placeholder.globalMatch(input); it.hasNext();) {
            const auto m = it.next();
            const int32_t start = int32_t(m.capturedStart());
            const int32_t end = int32_t(m.capturedEnd());
            // The selection's start and the caret must lie before `end`, while the selection's end
            // may touch it. For {{a}} at 0, `end` is 5: a selection of 0 to 5 with the caret at 0
            // fits, and so does the bare label at 2. Whether the braces are selected is thus left
            // open.
            if (start <= field.SelStart() && field.SelStart() < end && field.SelStart() + field.SelLength() <= end
                && start <= field.CaretPos() && field.CaretPos() < end)
                return m.captured(1);
        }
        return QStringLiteral("none");
    }
};

// Supplies a QApplication, which widgets need. The .moc file is included because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestAutocomplete)
#include "tst_autocomplete.moc"
