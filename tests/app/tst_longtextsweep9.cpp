/*
 * Runs the last share of the long-text sweep, with index 8 of 9, through the same Share calls as
 * the other shares.
 */
#include "tests/app/LongTextSweep.h"

// Share 9 of 9 of the long-text sweep (see LongTextSweep.h).
class TestLongTextSweep9 : public QObject
{
    Q_OBJECT

    LongTextSweep::Share m_share{8, 9};

private slots:
    void initTestCase() { m_share.initTestCase(); }
    void cleanupTestCase() { m_share.cleanupTestCase(); }
    void cleanup() { QVERIFY(SignIn::finish()); }
    // Qt Test calls each _data slot first, and the matching slot then runs once per row it adds.
    void aLongTextCostsWhatShows_data() { m_share.data(); }
    void aLongTextCostsWhatShows() { m_share.run(); }
    void aReplyOfAnyShapeIsRefused_data() { m_share.replyData(); }
    void aReplyOfAnyShapeIsRefused() { m_share.replyRun(); }
};

QTEST_MAIN(TestLongTextSweep9)
#include "tst_longtextsweep9.moc"
