/*
 * Runs one share of the long-text sweep as a Qt test, every slot passing straight to a
 * LongTextSweep::Share built with index 5 of 9, the sixth share.
 */
#include "tests/app/LongTextSweep.h"

// Share 6 of 9 of the long-text sweep (see LongTextSweep.h).
class TestLongTextSweep6 : public QObject
{
    Q_OBJECT

    LongTextSweep::Share m_share{5, 9};

private slots:
    void initTestCase() { m_share.initTestCase(); }
    void cleanupTestCase() { m_share.cleanupTestCase(); }
    // After each test function, SignIn::finish() must succeed, so a row that leaves its sign-in
    // unfinished fails.
    void cleanup() { QVERIFY(SignIn::finish()); }
    void aLongTextCostsWhatShows_data() { m_share.data(); }
    void aLongTextCostsWhatShows() { m_share.run(); }
    void aReplyOfAnyShapeIsRefused_data() { m_share.replyData(); }
    void aReplyOfAnyShapeIsRefused() { m_share.replyRun(); }
};

QTEST_MAIN(TestLongTextSweep6)
#include "tst_longtextsweep6.moc"
