/*
 * Tests free functions that read and set a widget's frame as floats. `readers` checks every getter
 * against one known geometry. `setters` is data-driven: each row names a setter as a string, which
 * is looked up in a hash of `std::function`s and applied to a fresh child widget; the expected
 * rect shows whether the origin or size is kept, how fractions round and where values are clamped.
 * The last test chains `setTop` and `setHeight` to place a list under a strip.
 */
#include "Common/views/UIView+Ext.h"

#include <QWidget>
#include <QtTest>

#include <functional>
#include <type_traits>

class TestFrameAccessors : public QObject
{
    Q_OBJECT

private slots:
    void readers()
    {
        QWidget parent;
        QWidget view(&parent);
        view.setGeometry(10, 20, 100, 50);
        // Pins the return type to `float`, so the float literals in the comparisons below compare
        // without conversion.
        static_assert(std::is_same_v<decltype(x(&view)), float>);
        QCOMPARE(x(&view), 10.0f);
        QCOMPARE(y(&view), 20.0f);
        QCOMPARE(top(&view), y(&view));
        QCOMPARE(width(&view), 100.0f);
        QCOMPARE(height(&view), 50.0f);
        // Bottom is y plus height (20 + 50 = 70) and right is x plus width (10 + 100 = 110).
        QCOMPARE(bottom(&view), 70.0f);
        QCOMPARE(right(&view), 110.0f);
    }

    void setters_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<float>("value");
        QTest::addColumn<QRect>("expected");
        const QRect f(10, 20, 100, 50);
        QTest::newRow("setX keeps the rest") << f << "setX" << 15.0f << QRect(15, 20, 100, 50);
        QTest::newRow("setY keeps the rest") << f << "setY" << 33.0f << QRect(10, 33, 100, 50);
        // `setTop` behaves like `setY`: it moves the origin and keeps the height of 50.
        QTest::newRow("setTop 40") << f << "setTop" << 40.0f << QRect(10, 40, 100, 50);
        QTest::newRow("setWidth keeps origin") << f << "setWidth" << 80.0f << QRect(10, 20, 80, 50);
        QTest::newRow("setHeight keeps origin") << f << "setHeight" << 70.0f << QRect(10, 20, 100, 70);
        // `setBottom` keeps the height and moves the origin, so y becomes 300 - 50 = 250.
        QTest::newRow("setBottom 300 on height 50") << f << "setBottom" << 300.0f << QRect(10, 250, 100, 50);
        // `setRight` keeps the width, so x becomes 320 - 100 = 220.
        QTest::newRow("setRight 320 on width 100") << f << "setRight" << 320.0f << QRect(220, 20, 100, 50);
        // The centre sets the origin at half the width back: 160 - 100 / 2 = 110; for `setCenterY`
        // below, 100 - 50 / 2 = 75.
        QTest::newRow("setCenterX") << f << "setCenterX" << 160.0f << QRect(110, 20, 100, 50);
        QTest::newRow("setCenterY") << f << "setCenterY" << 100.0f << QRect(10, 75, 100, 50);
        QTest::newRow("fractions round to whole pixels") << f << "setX" << 10.6f << QRect(11, 20, 100, 50);
        // 100 - 31 / 2 = 84.5, which the rect rounds to 85.
        QTest::newRow("half a pixel of centre")
            << QRect(0, 0, 31, 31) << "setCenterX" << 100.0f << QRect(85, 0, 31, 31);
        // The origin is not clamped: 20 - 50 gives y -30.
        QTest::newRow("negative origin") << f << "setBottom" << 20.0f << QRect(10, -30, 100, 50);
        // A negative width is clamped to 0, unlike the origin.
        QTest::newRow("no negative size") << f << "setWidth" << -5.0f << QRect(10, 20, 0, 50);
    }

    void setters()
    {
        QFETCH(QRect, frame);
        QFETCH(QString, setter);
        QFETCH(float, value);
        QFETCH(QRect, expected);
        // Maps each row's setter name to its function, so one test body serves every row. A name
        // in `setters_data` that has no key here fails the row at the `QVERIFY` below rather than
        // calling an empty function.
        const QHash<QString, std::function<void(QWidget*, float)>> setters{
            {"setX", setX},
            {"setY", setY},
            {"setTop", setTop},
            {"setWidth", setWidth},
            {"setHeight", setHeight},
            {"setBottom", setBottom},
            {"setRight", setRight},
            {"setCenterX", setCenterX},
            {"setCenterY", setCenterY},
        };
        QWidget parent;
        QWidget view(&parent);
        view.setGeometry(frame);
        QVERIFY(setters.contains(setter));
        setters.value(setter)(&view, value);
        QCOMPARE(view.geometry(), expected);
    }

    void listUnderAStripEndsAtTheBottom()
    {
        QWidget screen;
        screen.resize(320, 504);
        QWidget strip(&screen);
        strip.setGeometry(0, 0, 320, 40);
        QWidget list(&screen);
        list.setGeometry(0, 0, 320, 504);
        // `setTop` keeps the height, so the list first spans 40 to 544. Setting the height after
        // the top shrinks it to 504 - 40 = 464. Doing these in the other order would leave the
        // bottom 40 past the screen.
        setTop(&list, bottom(&strip));
        setHeight(&list, height(&screen) - top(&list));
        QCOMPARE(top(&list), 40.0f);
        QCOMPARE(bottom(&list), height(&screen));
    }
};

QTEST_MAIN(TestFrameAccessors)
#include "tst_frameAccessors.moc"
