// Names the files would read back as comments are refused; any other name is kept as it is.
#include "store/NameRules.h"

#include <QtTest>

class NameRulesTest : public QObject {
    Q_OBJECT
private slots:
    // A name is refused only when "/" is its very first character; a blank or backslash before it,
    // a slash further in, or an empty name all pass.
    void refusal_onlyForALeadingSlash_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("slash first") << "/S1" << true;
        QTest::newRow("slash alone") << "/" << true;
        QTest::newRow("comment-like") << "//note" << true;
        QTest::newRow("slash further in") << "S/1" << false;
        QTest::newRow("blank, then slash") << " /S1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("backslash") << "\\S1" << false;
    }
    void refusal_onlyForALeadingSlash() {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        const std::optional<QString> why = names::refusal(name);
        QCOMPARE(why.has_value(), refused);
        // The reason text is compared only when a refusal is expected, since an empty optional has
        // nothing to dereference.
        if (why)
            QCOMPARE(*why, QString("A name cannot begin with \"/\" !"));
    }
};

QTEST_GUILESS_MAIN(NameRulesTest)
#include "tst_namerules.moc"
