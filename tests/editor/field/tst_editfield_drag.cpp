#include "editor/field/CustomEditField.h"
#include "editor/model/DataRange.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"

#include <QDrag>
#include <QMimeData>
#include <QtTest>

#include <functional>

namespace {

const std::u32string kDigits = U"0123456789ABCDEFGHIJ";

// The control with its drag internals in reach. Starting a drag runs onDrag in place of the
// platform's drag loop, as the real one would while the user drags and drops.
class Field : public CustomEditField {
public:
    explicit Field(const std::u32string &text = kDigits)
    {
        resize(600, 200);
        Event_Open();
        setText(text);
    }
    using CustomEditField::DragTextPos;
    using CustomEditField::DragTextSelection;
    using CustomEditField::HandleTextDrag;
    using CustomEditField::SelectedTextDragImage;
    using CustomEditField::SelectedTextDragLabel;
    using CustomEditField::textDragUnderWay;
    using CustomEditField::tmpPicture;

    std::function<void(QDrag &)> onDrag;
    int drags = 0;

    void select(int start, int length)
    {
        setSelStart(start);
        setSelLength(length);
    }
    QPoint pointAt(int32_t offset)
    {
        int32_t x = 0;
        int32_t y = 0;
        XYAtCharPos(offset, x, y);
        const int32_t row = LineNumAtCharPos(offset);
        return QPoint(x + 1, row * TextHeight() + TextHeight() / 2);
    }

protected:
    Qt::DropAction execDrag(QDrag &drag) override
    {
        ++drags;
        if (onDrag)
            onDrag(drag);
        return Qt::IgnoreAction; // the control takes no notice of how the drag ended
    }
};

// What the platform sends a widget for a drag that enters at p and drops there; the answer is
// the drop action the widget gave, or IgnoreAction when it refused the drag.
Qt::DropAction dragAndDrop(QWidget &target, const QMimeData *data, QPoint p,
                           Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction)
{
    QDragEnterEvent enter(p, possible, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(p, possible, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(QPointF(p), possible, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

QString text(const CustomEditField &field)
{
    return QString::fromStdU32String(field.Text());
}

} // namespace

class TestEditFieldDrag : public QObject {
    Q_OBJECT
    std::unique_ptr<fw::FakeDesktop> desktop;

private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
        desktop = std::make_unique<fw::FakeDesktop>();
        desktop->tickCount = 500;
    }
    void cleanup()
    {
        QVERIFY(!CustomEditField::DragSource);
        desktop.reset();
    }

    // Dragging the selection within the control moves it: removed, inserted where it was
    // dropped (less its own length when that lies after it) and selected; one Undo restores.
    void moveWithinTheControl_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selStart");
        QTest::newRow("10 to 2") << 10 << 2 << "01ABC23456789DEFGHIJ" << 2;
        QTest::newRow("2 to 10") << 2 << 10 << "0156789234ABCDEFGHIJ" << 7;
        QTest::newRow("to the end") << 0 << 20 << "3456789ABCDEFGHIJ012" << 17;
    }
    void moveWithinTheControl()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        QFETCH(int, selStart);
        Field field;
        field.select(from, 3);
        const QPoint drop = field.pointAt(to);
        QCOMPARE(field.CharPosAtXY(drop.x(), drop.y()), to);
        Qt::DropAction action = Qt::IgnoreAction;
        field.onDrag = [&](QDrag &drag) {
            QCOMPARE(drag.mimeData()->text(), QString::fromStdU32String(kDigits.substr(from, 3)));
            QCOMPARE(CustomEditField::DragSource.data(), &field);
            action = dragAndDrop(field, drag.mimeData(), drop);
        };
        field.HandleTextDrag(1, 1);
        QCOMPARE(field.drags, 1);
        QCOMPARE(action, Qt::MoveAction);
        QCOMPARE(text(field), expected);
        QCOMPARE(field.SelStart(), selStart);
        QCOMPARE(field.SelLength(), 3);
        QCOMPARE(field.DragTextPos, to);
        // The drag state ends with the drag.
        QVERIFY(!CustomEditField::DragSource);
        QVERIFY(!field.DragTextSelection);
        QVERIFY(!field.textDragUnderWay);

        field.Undo();
        QCOMPARE(field.Text(), kDigits);
        QVERIFY(!field.CanUndo());
    }

    // A drop on the dragged text itself, both ends included, changes nothing.
    void dropOntoItself_data()
    {
        QTest::addColumn<int>("to");
        QTest::newRow("its start") << 10;
        QTest::newRow("inside") << 11;
        QTest::newRow("its end") << 13;
    }
    void dropOntoItself()
    {
        QFETCH(int, to);
        Field field;
        field.select(10, 3);
        field.onDrag = [&](QDrag &drag) { dragAndDrop(field, drag.mimeData(), field.pointAt(to)); };
        field.HandleTextDrag(1, 1);
        QCOMPARE(field.Text(), kDigits);
        QCOMPARE(field.SelStart(), 10);
        QCOMPARE(field.SelLength(), 3);
        QVERIFY(!field.CanUndo());
    }

    // Into another control the text is copied: the target's caret follows the drag, the drop
    // is inserted and selected there, and the source keeps its text and its selection.
    void dropIntoAnotherControlCopies()
    {
        Field source;
        Field target(U"abcdef");
        source.select(10, 3);
        Qt::DropAction action = Qt::IgnoreAction;
        source.onDrag = [&](QDrag &drag) {
            const QPoint p = target.pointAt(2);
            const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
            QDragEnterEvent enter(p, offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &enter);
            QDragMoveEvent move(p, offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &move);
            QCOMPARE(move.dropAction(), Qt::CopyAction);
            QCOMPARE(target.CaretPos(), 2);
            QCOMPARE(source.SelStart(), 10);
            QCOMPARE(source.SelLength(), 3);
            QDropEvent drop(QPointF(p), offered, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&target, &drop);
            action = drop.dropAction();
        };
        source.HandleTextDrag(1, 1);
        QCOMPARE(action, Qt::CopyAction);
        QCOMPARE(text(target), QStringLiteral("abABCcdef"));
        QCOMPARE(target.SelStart(), 2);
        QCOMPARE(target.SelLength(), 3);
        QCOMPARE(source.Text(), kDigits);
        QCOMPARE(source.SelStart(), 10);
        QCOMPARE(source.SelLength(), 3);
        QVERIFY(!source.CanUndo());
        target.Undo();
        QCOMPARE(text(target), QStringLiteral("abcdef"));
    }

    // A drop that this control's own drag did not bring copies and says so, even while the
    // shared drag state still names this control.
    void foreignDropNeverRemovesText()
    {
        Field field;
        CustomEditField::DragSource = &field; // left over from an earlier drag
        field.DragTextSelection = std::make_shared<DataRange>(10, 3);
        QMimeData data;
        data.setText(QStringLiteral("xyz"));
        QCOMPARE(dragAndDrop(field, &data, field.pointAt(2), Qt::MoveAction | Qt::CopyAction), Qt::CopyAction);
        QCOMPARE(text(field), QStringLiteral("01xyz23456789ABCDEFGHIJ"));
        QCOMPARE(field.SelStart(), 2);
        QCOMPARE(field.SelLength(), 3);
        QVERIFY(!CustomEditField::DragSource);
        QVERIFY(!field.DragTextSelection);
    }

    // A program that offers only a move is refused rather than told its text was moved.
    void moveOnlyDragFromElsewhereIsRefused()
    {
        Field field;
        QMimeData data;
        data.setText(QStringLiteral("xyz"));
        QCOMPARE(dragAndDrop(field, &data, field.pointAt(2), Qt::MoveAction), Qt::IgnoreAction);
        QCOMPARE(field.Text(), kDigits);
    }

    void readOnlyAcceptsNoDrop()
    {
        Field field;
        field.setReadOnly(true);
        QMimeData data;
        data.setText(QStringLiteral("xyz"));
        QCOMPARE(dragAndDrop(field, &data, field.pointAt(2)), Qt::IgnoreAction);
        QCOMPARE(field.Text(), kDigits);
        QCOMPARE(desktop->beeps, 0);
    }

    // Data without text may be dragged over the control but changes nothing when dropped.
    void dropWithoutText()
    {
        Field field;
        QMimeData data;
        data.setData(QStringLiteral("objectID"), QByteArray("7"));
        dragAndDrop(field, &data, field.pointAt(2));
        QCOMPARE(field.Text(), kDigits);
        QVERIFY(!field.CanUndo());
    }

    void dropIntoAnEmptyControl()
    {
        Field field(U"");
        QMimeData data;
        data.setText(QStringLiteral("hello"));
        QCOMPARE(dragAndDrop(field, &data, QPoint(5, 5)), Qt::CopyAction);
        QCOMPARE(text(field), QStringLiteral("hello"));
        QCOMPARE(field.SelLength(), 5);
    }

    // A drag that ends without a drop leaves the text and clears the drag state.
    void cancelledDrag()
    {
        Field field;
        field.select(4, 2);
        field.HandleTextDrag(1, 1);
        QCOMPARE(field.drags, 1);
        QCOMPARE(field.Text(), kDigits);
        QVERIFY(!field.DragTextSelection);
        QVERIFY(!field.textDragUnderWay);
        // Nothing selected: no drag at all.
        field.select(4, 0);
        field.HandleTextDrag(1, 1);
        QCOMPARE(field.drags, 1);
    }

    // The picture shows the first 200 characters, a blank and "...", wrapped at the control's
    // width and never wider than the control.
    void dragPictureOfALongSelection_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide control") << 20000;
        QTest::newRow("narrow control") << 150;
    }
    void dragPictureOfALongSelection()
    {
        QFETCH(int, width);
        std::u32string words;
        while (words.size() < 250)
            words += U"word ";
        Field field(words);
        field.resize(width, 200);
        field.select(0, 250);
        const QString label = field.SelectedTextDragLabel();
        QCOMPARE(label, QString::fromStdU32String(words.substr(0, 200)) + QStringLiteral(" ..."));

        const QImage picture = field.SelectedTextDragImage();
        const int full = fw::toInt32(field.tmpPicture().StringWidth(label + QLatin1Char(' ')));
        const int lineHeight = field.tmpPicture().TextHeight();
        QCOMPARE(picture.width(), std::min(full, width));
        QVERIFY(picture.width() <= field.width());
        if (full <= width)
            QCOMPARE(picture.height() / lineHeight, 1);
        else
            QVERIFY(picture.height() >= 3 * lineHeight);
        // Something is drawn on it.
        bool inked = false;
        for (int y = 0; y < picture.height() && !inked; ++y)
            for (int x = 0; x < picture.width() && !inked; ++x)
                inked = qAlpha(picture.pixel(x, y)) > 0;
        QVERIFY(inked);

        // A short selection: its text and one blank, no "...".
        field.select(0, 4);
        QCOMPARE(field.SelectedTextDragLabel(), QStringLiteral("word "));
    }

    // The drag carries the selected text and shows its picture centred on the pointer.
    void dragCarriesTextAndPicture()
    {
        Field field;
        field.select(3, 5);
        field.onDrag = [&](QDrag &drag) {
            QCOMPARE(drag.mimeData()->text(), QStringLiteral("34567"));
            const QPixmap pixmap = drag.pixmap();
            QVERIFY(!pixmap.isNull());
            QCOMPARE(drag.hotSpot(), QPoint(pixmap.width() / 2, pixmap.height() / 2));
        };
        field.HandleTextDrag(1, 1);
        QCOMPARE(field.drags, 1);
    }
};

QTEST_MAIN(TestEditFieldDrag)
#include "tst_editfield_drag.moc"
