/*
 * Checks WindowFit::place, which chooses a window rectangle from a kept size, a fallback and a
 * designed size, a minimum, the screen's available area and the frame margins. Each row traces one
 * case to an exact rectangle.
 */
#include "app/WindowFit.h"

#include <QtTest>

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void place_data();
    void place();
};

void TestWindowFit::place_data()
{
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QRect>("expected");

    // Default 1200 x 700, designed 1300 x 712 throughout.
    const QRect fullHd(0, 0, 1920, 1040);
    const QMargins noFrame;
    const QMargins frame(8, 31, 8, 8);
    const QSize small(960, 400);

    // Centring 1300 x 712 on 1920 x 1040 gives x = (1920 - 1300) / 2 = 310 and y = (1040 - 712) /
    // 2 = 164.
    QTest::newRow("nothing kept: the designed size where it is larger, centred")
        << QSize() << fullHd << noFrame << small << QRect(310, 164, 1300, 712);
    QTest::newRow("kept size as it was, centred")
        << QSize(1000, 600) << fullHd << noFrame << small << QRect(460, 220, 1000, 600);
    // With an 8, 31, 8, 8 frame on 1366 x 728 the window gets 1366 - 16 = 1350 by 728 - 39 = 689
    // and sits at 8, 31.
    QTest::newRow("kept size larger than the screen brought inside, frame counted")
        << QSize(4000, 3000) << QRect(0, 0, 1366, 728) << frame << small << QRect(8, 31, 1350, 689);
    QTest::newRow("nothing kept on a small screen: as large as fits")
        << QSize() << QRect(0, 0, 1024, 728) << frame << small << QRect(8, 31, 1008, 689);
    // The height is cut to the 700 available while the width stays at 1300, centred at (1440 -
    // 1300) / 2 = 70.
    QTest::newRow("nothing kept, screen height allows only part of the designed height")
        << QSize() << QRect(0, 0, 1440, 700) << noFrame << small << QRect(70, 0, 1300, 700);
    // A zero height takes the fallback's 700, giving y = (1040 - 700) / 2 = 170 and x = (1920 -
    // 1100) / 2 = 410.
    QTest::newRow("only the width kept: the default height, not grown")
        << QSize(1100, 0) << fullHd << noFrame << small << QRect(410, 170, 1100, 700);
    QTest::newRow("nonsense kept values count as none")
        << QSize(-5, -1) << fullHd << noFrame << small << QRect(310, 164, 1300, 712);
    QTest::newRow("second screen right of the first")
        << QSize(1000, 600) << QRect(1920, 0, 1280, 1000) << noFrame << small << QRect(2060, 200, 1000, 600);
    // The 960 minimum beats the 800-wide screen, so the window keeps 960 and its left edge at 0.
    QTest::newRow("screen narrower than the window can be: left edge on screen")
        << QSize(1000, 600) << QRect(0, 0, 800, 600) << noFrame << small << QRect(0, 0, 960, 600);
}

void TestWindowFit::place()
{
    QFETCH(QSize, stored);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QSize, minimum);
    QFETCH(QRect, expected);

    WindowFit::Request r;
    r.stored = stored;
    r.fallback = QSize(1200, 700);
    r.designed = QSize(1300, 712);
    r.minimum = minimum;
    r.available = available;
    r.frame = frame;
    const QRect placed = WindowFit::place(r);
    QCOMPARE(placed, expected);
    // The window plus its frame must lie within the available area, except when the minimum width
    // alone cannot fit, as in the last row.
    if (minimum.width() <= available.width() - frame.left() - frame.right())
        QVERIFY(available.contains(placed.marginsAdded(frame)));
}

QTEST_APPLESS_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
