#include "Common/TextBound.h"
#include "Common/net/ReplyReading.h"
#include "tests/fuzz/ReplyReference.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

namespace {
constexpr qsizetype kBound = TextBound::kMostChars;

// Random JSON texts made to meet the door's edges: texts that cross the bound on an escape, a pair or a
// character of several bytes, lone halves of pairs, escapes the parser refuses, keys written with escapes,
// duplicate keys, keys, numbers and nesting around their bounds, invalid UTF-8, and texts cut short or
// altered anywhere.
class ReplyGenerator
{
public:
    explicit ReplyGenerator(quint32 seed) : m_random(seed) {}

    QByteArray document()
    {
        m_chain = chance(8) ? TextBound::kMostDepth - 5 + int(m_random.bounded(6)) : 0;
        QByteArray text = blank() + object(0) + blank();
        const int change = int(m_random.bounded(100));
        if (change < 8)
            text.truncate(m_random.bounded(text.size() + 1));
        else if (change < 12)
            text.insert(m_random.bounded(text.size() + 1), oddByte());
        else if (change < 14 && !text.isEmpty())
            text[m_random.bounded(text.size())] = oddByte();
        return text;
    }

private:
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }
    template <typename T> const T& pick(std::initializer_list<T> items)
    {
        return *(items.begin() + m_random.bounded(int(items.size())));
    }

    char oddByte()
    {
        return pick<char>({'"', '\\', '[', '{', ',', ':', '\x7f', '\xff', '\xc0', '\xe4', '\x01'});
    }

    QByteArray blank()
    {
        return chance(85) ? QByteArray() : QByteArray(pick<const char*>({" ", "\n\t", "\r\n  "}));
    }

    // One character, or an escape, of a text's content.
    QByteArray piece()
    {
        return pick<const char*>({"a",
                                  "z",
                                  " ",
                                  "长",
                                  "é",
                                  "\xF0\x9F\x98\x80",
                                  "\\n",
                                  "\\\"",
                                  "\\\\",
                                  "\\/",
                                  "\\u00e9",
                                  "\\u4e2d",
                                  "\\ud83d\\ude00",
                                  "\\ud800",
                                  "\\udc00",
                                  "\\ud800\\n",
                                  "\\uDBFF\\uDFFF",
                                  "\\q",
                                  "\x01",
                                  "null",
                                  ",",
                                  ":",
                                  "[",
                                  "{"});
    }

    // A piece that the parser refuses, now and then.
    QByteArray refusedPiece() { return pick<const char*>({"\\u12", "\\u12g4", "\\中", "\\"}); }

    QByteArray content()
    {
        QByteArray text;
        if (chance(4)) {
            // A run that ends just short of the bound, or a little past it, with pieces across it.
            const qsizetype run = kBound - 12 + m_random.bounded(16);
            text = chance(80) ? QByteArray(run, 'a') : QByteArray("长").repeated(run);
            if (chance(20))
                text += QByteArray(m_random.bounded(kBound), 'b');
        }
        const int pieces = int(m_random.bounded(text.isEmpty() ? 6 : 24));
        for (int i = 0; i < pieces; ++i)
            text += piece();
        // What a long text loses holds what the parser refuses, now and then.
        if (text.size() > kBound && chance(10))
            text += refusedPiece();
        if (chance(1))
            text.insert(m_random.bounded(text.size() + 1), refusedPiece());
        return text;
    }

    QByteArray key()
    {
        if (chance(1)) {
            // Around the bound on keys, one of its units an escape.
            const qsizetype units = TextBound::kMostKeyChars - 2 + m_random.bounded(4);
            return "\"\\u0055" + QByteArray(units - 1, 'k') + "\"";
        }
        return pick<const char*>({"\"a\"", "\"Data\"", "\"UserID\"", "\"\\u0055serID\"", "\"UserIDs\"",
                                  "\"isSuccess\"", "\"Result\"", "\"\"", "\"k\\\"ey\"",
                                  "\"\xEF\xBB\xBF"
                                  "a\""});
    }

    QByteArray number()
    {
        if (chance(2))
            return QByteArray(TextBound::kMostNumberChars - 2 + m_random.bounded(4), '7');
        if (chance(3))
            return pick<const char*>({"1e400", "01", "1.", "-"});
        return pick<const char*>({"0", "-12", "3.5", "1e3", "-0.0", "9007199254740993"});
    }

    QByteArray value(int depth)
    {
        // A deep text: a chain of lists and objects of one value each, down to around the bound on depth.
        if (depth < m_chain)
            return chance(50) ? "[" + value(depth + 1) + "]" : "{\"d\":" + value(depth + 1) + "}";
        const int kind = int(m_random.bounded(100));
        if (kind < 25 || (kind >= 50 && depth >= m_chain + 3))
            return "\"" + content() + "\"";
        if (kind < 35)
            return chance(97) ? pick<const char*>({"true", "false", "null"}) : "nul";
        if (kind < 50)
            return number();
        if (kind < 75)
            return list(depth);
        return object(depth);
    }

    QByteArray list(int depth)
    {
        QByteArray text = "[" + blank();
        const int count = int(m_random.bounded(5));
        for (int i = 0; i < count; ++i)
            text += (i ? "," + blank() : QByteArray()) + value(depth + 1) + blank();
        return text + "]";
    }

    QByteArray object(int depth)
    {
        QByteArray text = "{" + blank();
        const int count = int(m_random.bounded(6));
        QByteArray last = key();
        for (int i = 0; i < count; ++i) {
            // Now and then a key again, holding something else.
            if (!chance(10))
                last = key();
            text += (i ? "," + blank() : QByteArray()) + last + blank() + ":" + blank() + value(depth + 1);
        }
        return text + blank() + "}";
    }

    QRandomGenerator m_random;
    int m_chain = 0;
};

QByteArray over(qsizetype extra = 1, char c = 'a')
{
    return QByteArray(kBound + extra, c);
}

// Texts shaped after faults found in the door before, and the shape bounds' edges.
QList<QByteArray> craftedDocuments()
{
    QList<QByteArray> documents;
    const auto deep = [](int levels) {
        return "{\"d\":" + QByteArray(levels - 1, '[') + "0" + QByteArray(levels - 1, ']') + "}";
    };
    for (int levels : {TextBound::kMostDepth, TextBound::kMostDepth + 1, 1024, 1025})
        documents << deep(levels);
    documents << QByteArray(1 << 20, '[');
    const qsizetype room = TextBound::kMostValues - 2 * TextBound::kContainerValues;
    for (qsizetype count : {room, room + 1})
        documents << "{\"L\":[" + QByteArray("0,").repeated(count - 1) + "0]}";
    documents << "{\"L\":[" + QByteArray("\"\",").repeated(3 << 20) + "\"\"]}";
    // One-member objects: each weighs as a container.
    for (qsizetype count : {200000, 250000})
        documents << "{\"L\":[" + QByteArray("{\"a\":0},").repeated(count) + "{}]}";
    // A lone first half followed by another escape, at every place around the bound.
    for (int shift = 0; shift < 12; ++shift)
        documents << "{\"Note\":\"" + QByteArray(shift, 'x') +
                         QByteArray("\\ud800\\nabcd").repeated(kBound / 5) + "\"}";
    // Two cuts before a list under an id's key, its texts cut or not.
    documents << "{\"a\":\"" + over(100000) + "\",\"UserIDs\":[{\"n\":\"" + over(70000, 'b') + "\"},\"" +
                     over(90000, '7') + "\"]}";
    documents << "{\"a\":\"" + over() + "\",\"b\":\"" + over() + "\",\"UserID\":\"" + over() + "\"}";
    documents << "{\"L\":[[\"" + over() + "\",[\"" + over(2) + "\"]],[[[\"" + over(3) + "\"]]]]}";
    documents << "{\"\\u0055serID\":\"" + over() + "\",\"\\u0055serIDs\":[\"" + over() + "\"]}";
    // Duplicate keys: the parser keeps the last, but the shape counts what was written.
    documents << "{\"a\":\"" + over() + "\",\"a\":\"x\"}";
    documents << "{\"a\":" + QByteArray(40, '[') + QByteArray(40, ']') + ",\"a\":1}";
    documents << "{\"a\":{\"" + QByteArray(TextBound::kMostKeyChars + 1, 'k') + "\":1},\"a\":1}";
    documents << "{\"a\":" + QByteArray(TextBound::kMostNumberChars + 1, '1') + ",\"a\":1}";
    // What is cut away holds an escape the parser refuses, or invalid UTF-8.
    for (const char* tail : {"\\u12", "\\u12g4", "\\中", "\\q", "\xff", "\xed\xa0\x80"})
        documents << "{\"a\":\"" + over(5) + tail + "\"}";
    // A long text that begins with a byte order mark, which Qt reads without it when the text has no escape.
    const QByteArray mark = "\xEF\xBB\xBF";
    for (const QByteArray& tail : {QByteArray(), QByteArray("\\n"), QByteArray(kBound, 'c') + "\\n"})
        documents << "{\"a\":\"" + mark + QByteArray(kBound - 1, 'b') + "\\n" + tail + "\"}"
                  << "{\"a\":\"" + mark + QByteArray(kBound + 1, 'b') + tail + "\"}"
                  << "{\"" + mark + QByteArray(TextBound::kMostKeyChars, 'k') + "\":1}";
    // Cut short inside, or right after, a long text.
    const QByteArray whole = "{\"a\":\"" + over(5) + "\\ud83d\\ude00\",\"b\":null}";
    for (qsizetype end : {qsizetype(10), kBound + 3, kBound + 12, kBound + 20, whole.size() - 1})
        documents << whole.left(end);
    return documents;
}
} // namespace

// The door (ReplyReading::parse: one pass over the bytes that bounds the shape and cuts the texts, then the
// parse of what is kept) against the plain reading of the same rule (ReplyReference: parse everything, then
// refuse or cut): the same outcome for every text.
class TestReplyDoor : public QObject
{
    Q_OBJECT

    // How many texts were read and refused, and the texts whose two readings differ (the first few shown).
    struct Tally
    {
        int read = 0;
        int refused = 0;
        int differing = 0;
        QStringList shown;
    };

    static void compare(const QByteArray& text, Tally& tally)
    {
        const std::optional<QJsonObject> door = ReplyReading::parse(text);
        const std::optional<QJsonObject> reference = ReplyReference::read(text);
        if (!ReplyReference::sameReading(door, reference) && ++tally.differing <= 5)
            tally.shown << QString::fromLatin1(text.left(200).toPercentEncoding(" {}[]\":,"));
        ++(reference ? tally.read : tally.refused);
    }

    static QString differences(const Tally& tally)
    {
        return QStringLiteral("%1 differ, among them:\n").arg(tally.differing) + tally.shown.join('\n');
    }

private slots:
    void crafted()
    {
        Tally tally;
        for (const QByteArray& text : craftedDocuments())
            compare(text, tally);
        QVERIFY2(tally.differing == 0, qPrintable(differences(tally)));
        QVERIFY(tally.read > 0 && tally.refused > 0);
    }

    void random()
    {
        ReplyGenerator generator(20240501);
        Tally tally;
        int longTexts = 0;
        for (int i = 0; i < 4000; ++i) {
            const QByteArray text = generator.document();
            longTexts += text.size() > kBound ? 1 : 0;
            compare(text, tally);
        }
        QVERIFY2(tally.differing == 0, qPrintable(differences(tally)));
        // The texts met both outcomes, and many crossed the bound.
        QVERIFY2(tally.read > 1000 && tally.refused > 200 && longTexts > 300,
                 qPrintable(QStringLiteral("%1 read, %2 refused, %3 long")
                                .arg(tally.read)
                                .arg(tally.refused)
                                .arg(longTexts)));
    }
};

QTEST_MAIN(TestReplyDoor)
#include "tst_replydoor.moc"
