// Sequence numbers across a driver's life (kept apart: it needs 257 exchanges of 50 ms each).
#include "CardFixture.h"
#include "TestSupport.h"
#include "devices/CardProtocol.h"

#include <QtTest>

class CardSequenceTest : public QObject {
    Q_OBJECT
private slots:
    void sequence_cyclesOneTo255ThenZero() {
        TempStation station;
        CardFixture fixture;
        QVERIFY2(fixture.ok(), qPrintable(fixture.error()));
        fixture.machine().setCount(42);
        auto card = fixture.openCard();
        QCOMPARE(card->seq(), 0);
        for (int i = 1; i <= 255; ++i)
            QCOMPARE(card->GetCount(), 42);
        QCOMPARE(card->seq(), 255);
        QCOMPARE(card->GetCount(), 42); // the reply carrying sequence 0 is taken
        QCOMPARE(card->seq(), 0);
        QCOMPARE(card->SetCloseDelay(250), 1);
        QCOMPARE(card->seq(), 1);

        const auto log = fixture.sim().requests();
        QCOMPARE(log.size(), size_t(257));
        for (size_t i = 0; i < log.size(); ++i)
            QCOMPARE(log[i].seq, int((i + 1) % 256));
    }
};

QTEST_GUILESS_MAIN(CardSequenceTest)
#include "tst_cardsequence.moc"
