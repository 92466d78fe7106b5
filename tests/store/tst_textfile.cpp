/*
 * Checks the text-file helpers and the US date format through data-driven Qt tests: line
 * splitting, byte decoding, whole-file replacement, and US date formatting and parsing. Each _data
 * slot supplies named rows, and its partner slot fetches one row at a time and compares with QTEST
 * or QCOMPARE. The date test changes the process default locale and sets it back before any
 * comparison can end the slot.
 */
#include "StoreTestFiles.h"
#include "store/TextFile.h"

#include <QtTest>

class TextFileTest : public QObject {
    Q_OBJECT
private slots:
    // CR, LF and CR LF each end a line, and a final ending adds no empty line, so "a\r\n" gives
    // one line; "\n\r" counts as two endings and leaves a blank line between them.
    void splitLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("no line end") << "a" << QStringList{"a"};
        QTest::newRow("final CR LF adds no line") << "a\r\n" << QStringList{"a"};
        QTest::newRow("blank line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        QTest::newRow("mixed ends") << "a\rb\nc\r\nd" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("CR then CR LF") << "\r\r\n" << QStringList{"", ""};
        QTest::newRow("LF CR is two ends") << "a\n\rb" << QStringList{"a", "", "b"};
    }
    void splitLines() {
        QFETCH(QString, text);
        QTEST(textfile::splitLines(text), "lines");
    }

    // A leading UTF-8 or UTF-16 LE byte order mark picks the encoding and is dropped; bytes that
    // do not decode become a replacement character, as the lone high surrogate before "x" shows.
    void decode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8") << QByteArray("K\xC3\xB6rner") << QString::fromUtf8("K\xC3\xB6rner");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF//x") << "//x";
        QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE/\0/\0", 6) << "//";
        QTest::newRow("invalid UTF-8")
            << QByteArray("a\xFF") << QString("a") + QChar(QChar::ReplacementCharacter);
        QTest::newRow("half a surrogate pair")
            << QByteArray("\xFF\xFE\x00\xD8x\0", 6) << QString(QChar(QChar::ReplacementCharacter)) + "x";
    }
    void decode() {
        QFETCH(QByteArray, bytes);
        QTEST(textfile::decode(bytes), "text");
    }

    // Every line gets CR LF, the last one included, so the trailing empty entry adds a third CR
    // LF. The second call shows the file is cut down to the new content, and listing hidden files
    // as well catches any leftover temporary file.
    void replace_writesCrLfUtf8WithoutMarkAndLeavesNoTemporaryFile() {
        StoreSandbox sb;
        QVERIFY(textfile::replace(sb.path("x.txt"), {"a", QString::fromUtf8("\xC3\xB6"), ""}));
        QCOMPARE(sb.read("x.txt"), QByteArray("a\r\n\xC3\xB6\r\n\r\n"));
        QVERIFY(textfile::replace(sb.path("x.txt"), {"b"}));
        QCOMPARE(sb.read("x.txt"), QByteArray("b\r\n"));
        QCOMPARE(QDir(SettingsStore::Path_File()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.txt"});
    }

    void usFormat_ignoresTheMachineLocale_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("morning") << QDateTime(QDate(2026, 7, 3), QTime(9, 5, 7)) << "7/3/2026 9:05:07 AM";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0))
                                  << "12/31/2026 12:00:00 AM";
        QTest::newRow("noon") << QDateTime(QDate(2026, 1, 1), QTime(12, 0, 59)) << "1/1/2026 12:00:59 PM";
        QTest::newRow("evening") << QDateTime(QDate(2026, 10, 10), QTime(23, 59, 0))
                                 << "10/10/2026 11:59:00 PM";
    }
    // The default locale is restored before QTEST, because a failing QTEST returns from the slot
    // and would leave the German default in place for later tests. The parse check then proves the
    // formatted text reads back to the same time.
    void usFormat_ignoresTheMachineLocale() {
        QFETCH(QDateTime, time);
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString text = usdate::format(time);
        QLocale::setDefault(before);
        QTEST(text, "text");
        QCOMPARE(usdate::parse(text), time);
    }

    // An invalid QDateTime marks text that must be refused: hour 0 with AM, minute 60, a first
    // field above 12, words and empty text. A missing time gives midnight and 12 AM gives hour 0.
    void usParse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time"); // invalid: not a time
        const QDate d(2026, 7, 3);
        QTest::newRow("general form") << "7/3/2026 9:05:07 AM" << QDateTime(d, QTime(9, 5, 7));
        QTest::newRow("leading zeros, lower case")
            << "07/03/2026 09:05:07 pm" << QDateTime(d, QTime(21, 5, 7));
        QTest::newRow("no seconds") << "7/3/2026 9:05 PM" << QDateTime(d, QTime(21, 5));
        QTest::newRow("24-hour") << "7/3/2026 17:30:00" << QDateTime(d, QTime(17, 30));
        QTest::newRow("date only, blanks around") << " 7/3/2026 " << QDateTime(d, QTime(0, 0));
        QTest::newRow("12 AM is midnight") << "7/3/2026 12:00:00 AM" << QDateTime(d, QTime(0, 0));
        QTest::newRow("day first is no US date") << "31/12/2026" << QDateTime();
        QTest::newRow("hour 0 with AM") << "7/3/2026 0:10:00 AM" << QDateTime();
        QTest::newRow("minute 60") << "7/3/2026 9:60:00" << QDateTime();
        QTest::newRow("words") << "Empty" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }
    void usParse() {
        QFETCH(QString, text);
        QTEST(usdate::parse(text), "time");
    }
};

QTEST_GUILESS_MAIN(TextFileTest)
#include "tst_textfile.moc"
