// The card's outline, judged by the pixels it leaves on a coloured parent.
#include "common/ui/RoundedCard.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace tolka;

namespace {
// Three colours far apart, so each pixel of a grab shows who painted it: the parent's background,
// the card's fill or its border.
const QColor kParent(0x00, 0xC0, 0x00);
const QColor kFill(0x20, 0x40, 0xF0);
const QColor kBorder(0xE0, 0x10, 0x10);

// Counts the Paint events that reach the watched widget; returning false lets each event go on to
// the card, so the card still paints.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};
}  // namespace

class TestRoundedCard : public QObject {
    Q_OBJECT
private slots:
    void newCardDefaults();
    void outline_data();
    void outline();
    void unchangedValueRequestsNoPaint();
    void clicksAndChildren();
};

// The defaults are read through the property system by name, so the checks also show that Color,
// BorderColor, BorderWidth and Radius are exposed as properties.
void TestRoundedCard::newCardDefaults() {
    RoundedCard card;
    QCOMPARE(card.size(), QSize(260, 180));
    QCOMPARE(card.property("Color").value<QColor>(), QColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(card.property("BorderColor").value<QColor>(), QColor(0xF0, 0xE8, 0xE2));
    QCOMPARE(card.property("BorderWidth").toFloat(), 1.5f);
    QCOMPARE(card.property("Radius").toFloat(), 16.0f);
}

// Each row gives a card size, radius, border width, a pixel and that pixel's colour. In the pill
// rows (100×40, radius 100), each end is a semicircle of radius 20 centred at (20, 20). Pixel (9,
// 1) has its centre about 21.3 from that point, so it lies outside and shows the parent. Pixel (1,
// 20) is about 18.5 away, so it lies inside and shows the fill.
void TestRoundedCard::outline_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<float>("radius");
    QTest::addColumn<float>("border");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QColor>("expected");

    // Square corners: the corner pixel belongs to the card.
    QTest::newRow("radius 0, corner filled") << QSize(100, 60) << 0.f << 0.f << QPoint(0, 0) << kFill;
    QTest::newRow("radius 0, far corner filled") << QSize(100, 60) << 0.f << 0.f << QPoint(99, 59) << kFill;
    QTest::newRow("radius 0 with border, corner is border") << QSize(100, 60) << 0.f << 2.f << QPoint(0, 0) << kBorder;
    // Nothing left inside the border: still a plain rectangle, no arcs cutting the corner.
    QTest::newRow("no room inside, corner is border") << QSize(100, 2) << 16.f << 2.f << QPoint(0, 0) << kBorder;
    // Rounded: the parent shows in the corners.
    QTest::newRow("rounded, corner shows parent") << QSize(100, 60) << 16.f << 0.f << QPoint(0, 0) << kParent;
    QTest::newRow("rounded, bottom-right shows parent") << QSize(100, 60) << 16.f << 0.f << QPoint(99, 59) << kParent;
    QTest::newRow("rounded, middle of left side filled") << QSize(100, 60) << 16.f << 0.f << QPoint(0, 30) << kFill;
    // A radius beyond half the height: semicircular ends.
    QTest::newRow("pill, corner shows parent") << QSize(100, 40) << 100.f << 0.f << QPoint(0, 0) << kParent;
    QTest::newRow("pill, outside the end circle") << QSize(100, 40) << 100.f << 0.f << QPoint(9, 1) << kParent;
    QTest::newRow("pill, middle of short side filled") << QSize(100, 40) << 100.f << 0.f << QPoint(1, 20) << kFill;
    QTest::newRow("pill, middle of long side filled") << QSize(100, 40) << 100.f << 0.f << QPoint(50, 0) << kFill;
    // The border line: none at width 0.
    QTest::newRow("border 0, edge has fill") << QSize(100, 60) << 16.f << 0.f << QPoint(50, 0) << kFill;
    QTest::newRow("border 2, edge has border") << QSize(100, 60) << 16.f << 2.f << QPoint(50, 0) << kBorder;
    QTest::newRow("border 2, inside has fill") << QSize(100, 60) << 16.f << 2.f << QPoint(50, 30) << kFill;
}

void TestRoundedCard::outline() {
    QFETCH(QSize, size);
    QFETCH(float, radius);
    QFETCH(float, border);
    QFETCH(QPoint, pixel);
    QFETCH(QColor, expected);

    // Auto-filled with kParent, so any pixel the card leaves unpainted shows kParent in the grab.
    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, kParent);
    parent.setPalette(pal);
    parent.resize(size);

    auto* card = new RoundedCard(&parent);
    // The card covers the parent exactly, so the row's pixel is at the same coordinates in both.
    card->setGeometry(QRect(QPoint(0, 0), size));
    card->setRadius(radius);
    card->setBorderWidth(border);
    // If the alpha were kept, a filled pixel would blend with kParent and no longer equal kFill.
    QColor halfClear = kFill;
    halfClear.setAlpha(60);  // the card always paints its fill opaque
    card->setColor(halfClear);
    card->setBorderColor(kBorder);

    // grab() renders the parent and the card without showing a window.
    const QImage shot = parent.grab().toImage();
    QCOMPARE(shot.pixelColor(pixel), expected);
}

void TestRoundedCard::unchangedValueRequestsNoPaint() {
    RoundedCard card;
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    PaintCounter counter;
    card.installEventFilter(&counter);
    // The wait lets the paints caused by showing the card arrive before the count is reset.
    QTest::qWait(20);
    counter.paints = 0;

    // Setting each value to what it already is must not schedule a repaint; the 50 ms wait below
    // gives any such update time to arrive.
    card.setColor(card.color());
    card.setBorderColor(card.borderColor());
    card.setBorderWidth(card.borderWidth());
    card.setRadius(card.radius());
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);

    const std::function<void()> changes[] = {
        [&] { card.setColor(Qt::black); },
        [&] { card.setBorderColor(Qt::black); },
        [&] { card.setBorderWidth(3.f); },
        [&] { card.setRadius(4.f); },
    };
    // The count is reset for each change, so a paint caused by one change is not credited to the
    // next; QTRY_VERIFY polls until a paint arrives.
    for (const auto& change : changes) {
        counter.paints = 0;
        change();
        QTRY_VERIFY(counter.paints > 0);
    }
}

void TestRoundedCard::clicksAndChildren() {
    RoundedCard card;
    auto* child = new QPushButton(QStringLiteral("ثبت"), &card);
    child->move(20, 20);
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QVERIFY(child->isVisible());

    QSignalSpy clicked(&card, &RoundedCard::clicked);
    QSignalSpy doubleClicked(&card, &RoundedCard::doubleClicked);
    // (200, 150) lies inside the default 260×180 card and away from the button at (20, 20), so the
    // card itself receives the click.
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(200, 150));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(doubleClicked.count(), 0);
    QTest::mouseDClick(&card, Qt::LeftButton, {}, QPoint(200, 150));
    QCOMPARE(doubleClicked.count(), 1);
}

QTEST_MAIN(TestRoundedCard)
#include "test_roundedcard.moc"
