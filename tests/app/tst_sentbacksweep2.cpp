#include "tests/app/SentBackSweep.h"

// Share 2 of 2 of the sweep of what goes back to the server (see SentBackSweep.h): every request of its roads
// that carries a text a reply gave, with that text made far over the bound, is refused or its reply is (or it
// goes with a value of its own), and the sample server never receives a run of the long text.
class TestSentBackSweep2 : public QObject
{
    Q_OBJECT

    SentBackSweep::Share m_share{1, 2};

private slots:
    void initTestCase() { m_share.initTestCase(); }
    void noRequestCarriesACutText() { m_share.run(); }
};

QTEST_MAIN(TestSentBackSweep2)
#include "tst_sentbacksweep2.moc"
