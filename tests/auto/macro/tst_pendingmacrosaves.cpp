// The record of macro saves a mouse has not taken, as Macro.ini keeps it:
// what each stored entry reads as (the older values included), the order in
// which a mouse's saves go, and how a rename, a delete and a copy from any
// mouse meet it.

#include "TestHome.h"

#include "core/AppPaths.h"
#include "core/SettingsStore.h"
#include "ui/macro/PendingMacroSaves.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

const char kGroup[] = "PendingMacroSaves";

QString m8() { return PendingMacroSaves::deviceKey(51, 8); }
QString m11() { return PendingMacroSaves::deviceKey(51, 11); }

PendingMacroSaves::Target on(const QString& device, int profile)
{
    PendingMacroSaves::Target target;
    target.device = device;
    target.profile = profile;
    target.imageRead = profile >= 0;
    return target;
}

// "name>onMouse" for each save, in the order given.
QStringList described(const QList<PendingMacroSaves::Save>& saves)
{
    QStringList out;
    for (const PendingMacroSaves::Save& save : saves)
        out << save.name + ">" + save.onMouse;
    return out;
}

} // namespace

class tst_PendingMacroSaves : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedEntriesRead_data();
    void storedEntriesRead();
    void savesGoInTheOrderSaved();
    void aRenameMovesTheSaveAndADeleteDropsIt();
    void anyMousesCopyIsHeldBack();

private:
    TestHome m_home;
};

void tst_PendingMacroSaves::init()
{
    QVERIFY(m_home.isValid());
    QDir().mkpath(QFileInfo(AppPaths::macroIniPath()).absolutePath());
    QFile::remove(AppPaths::macroIniPath());
    SettingsStore::resetForTests();
}

void tst_PendingMacroSaves::cleanup()
{
    SettingsStore::resetForTests();
}

// Values written by this program and by the versions before it.
void tst_PendingMacroSaves::storedEntriesRead_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QStringList>("waiting");  // for that profile

    const QString device = m8();
    QTest::newRow("a save") << device + "_P0_alpha" << "3" << 0 << QStringList{"alpha>alpha"};
    QTest::newRow("renamed while it waited") << device + "_P2_gamma" << "4;as:alpha" << 2
                                             << QStringList{"gamma>alpha"};
    QTest::newRow("an older mark") << device + "_P1_alpha" << "1" << 1 << QStringList{"alpha>alpha"};
    QTest::newRow("an older mark of a renamed macro") << device + "_P1_gamma" << "as:alpha" << 1
                                                      << QStringList{"gamma>alpha"};
    QTest::newRow("a name with signs of its own") << device + "_P0_a%3Bb%20c" << "2;as:a%3Bb" << 0
                                                  << QStringList{"a;b c>a;b"};
    QTest::newRow("profile not known: waits on every profile") << device + "_Px_alpha" << "2" << 3
                                                                << QStringList{"alpha>alpha"};
    QTest::newRow("another profile's save") << device + "_P1_alpha" << "2" << 0 << QStringList{};
    QTest::newRow("a key of no known shape") << device + "_alpha" << "2" << 0 << QStringList{};
}

void tst_PendingMacroSaves::storedEntriesRead()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, profile);
    QFETCH(QStringList, waiting);
    QVERIFY(SettingsStore::instance()->setValue(kGroup, key, value));
    SettingsStore::resetForTests();
    QCOMPARE(described(PendingMacroSaves::waiting(m8(), profile)), waiting);
    QVERIFY(PendingMacroSaves::waiting(m11(), profile).isEmpty());
}

void tst_PendingMacroSaves::savesGoInTheOrderSaved()
{
    // Saved z, a, m (names out of their sorted order); a saved again keeps its place.
    for (const char* name : {"z", "a", "m", "a"})
        QVERIFY(PendingMacroSaves::mark(on(m8(), 0), name));
    QVERIFY(PendingMacroSaves::mark(on(m8(), -1), "b"));
    QCOMPARE(described(PendingMacroSaves::waiting(m8(), 0)), (QStringList{"z>z", "a>a", "m>m", "b>b"}));

    // Taken by the mouse: the others keep their order, and a later save goes last.
    PendingMacroSaves::clear(m8(), PendingMacroSaves::waiting(m8(), 0).at(0));
    QVERIFY(PendingMacroSaves::mark(on(m8(), 0), "z"));
    QCOMPARE(described(PendingMacroSaves::waiting(m8(), 0)), (QStringList{"a>a", "m>m", "b>b", "z>z"}));
}

void tst_PendingMacroSaves::aRenameMovesTheSaveAndADeleteDropsIt()
{
    QVERIFY(PendingMacroSaves::mark(on(m8(), 0), "alpha"));
    QVERIFY(PendingMacroSaves::mark(on(m8(), 0), "beta"));
    QVERIFY(PendingMacroSaves::mark(on(m11(), 2), "alpha"));
    QVERIFY(PendingMacroSaves::rename("alpha", "gamma"));
    // It keeps its place and the name the mouse still plays it under.
    QCOMPARE(described(PendingMacroSaves::waiting(m8(), 0)), (QStringList{"gamma>alpha", "beta>beta"}));
    QCOMPARE(described(PendingMacroSaves::waiting(m11(), 2)), QStringList{"gamma>alpha"});
    // Renamed back: the mouse plays it under its own name again.
    QVERIFY(PendingMacroSaves::rename("gamma", "alpha"));
    QCOMPARE(described(PendingMacroSaves::waiting(m8(), 0)), (QStringList{"alpha>alpha", "beta>beta"}));

    PendingMacroSaves::forget("alpha");
    QCOMPARE(described(PendingMacroSaves::waiting(m8(), 0)), QStringList{"beta>beta"});
    QVERIFY(PendingMacroSaves::waiting(m11(), 2).isEmpty());
}

void tst_PendingMacroSaves::anyMousesCopyIsHeldBack()
{
    QVERIFY(!PendingMacroSaves::holdsBack("alpha"));
    QVERIFY(PendingMacroSaves::mark(on(m11(), 1), "alpha"));
    QVERIFY(PendingMacroSaves::holdsBack("alpha"));
    QVERIFY(!PendingMacroSaves::holdsBack("beta"));
    // Renamed while it waits: neither name's copy replaces the file.
    QVERIFY(PendingMacroSaves::rename("alpha", "gamma"));
    QVERIFY(PendingMacroSaves::holdsBack("alpha"));
    QVERIFY(PendingMacroSaves::holdsBack("gamma"));
}

QTEST_MAIN(tst_PendingMacroSaves)
#include "tst_pendingmacrosaves.moc"
