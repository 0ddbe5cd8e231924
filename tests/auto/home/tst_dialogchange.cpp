/*
 * Qt Test suite for the DialogChange device list page, driven through a ListFixture. Each test
 * describes simulated mice and receivers, and sometimes a catalogue text, as a scenario. It builds
 * the page, then checks widget geometry, visibility, the "picture" properties, texts, and the
 * signals carried on the PostMsg bus. Data-driven tests pair a _data function with QFETCH columns.
 * Some tests change process-wide state (g_LanguageIndex, the Timing scale, the registry record,
 * the settings file, g_UpDateRepairDialog) and put it back themselves or through scope guards.
 * Device changes are asynchronous, so tests that unplug devices poll with the QTRY_ macros.
 */
#include "tst_dialogchangefixture.h"

#include "core/SettingsStore.h"
#include "core/Timing.h"
#include "platform/Registry.h"
#include "ui/settings/UpDateRepair.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace listtest;

// The device list page: how the device pages are laid out and paged, the
// badges and pictures of each device, the folding of cable and receiver
// entries, the duplicate notice, and the page's own controls.
class tst_DialogChange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and every data row, even one that failed
    // midway, so the fixture is torn down before the next row's setUp.
    void cleanup() { m_fx.tearDown(); }

    void layout_data();
    void layout();
    void paging_data();
    void paging();
    void badgesAndPictures_data();
    void badgesAndPictures();
    void pointerEnterRereadsTheDevice();
    void foldingAndDuplicates_data();
    void foldingAndDuplicates();
    void catalogueLargerThanFifteenModels();
    void unusableCatalogueIsNamed_data();
    void unusableCatalogueIsNamed();
    void deviceChangeRebuildsThePages();
    void firstScanWaitsForTheFirstFrame_data();
    void firstScanWaitsForTheFirstFrame();
    void repairButtonFollowsTheRecord();
    void repairButtonShowsWhatItDoes_data();
    void repairButtonShowsWhatItDoes();
    void repairStandsClearOfTheCards_data();
    void repairStandsClearOfTheCards();
    void languageChoice();
    void languageFromTheSettingsPageWritesNothing();
    void choiceThatCannotBeSavedSaysSo_data();
    void choiceThatCannotBeSavedSaysSo();
    void windowButtonsOnlyAsk();

private:
    // The one ListFixture shared by all tests; each test starts it again with setUp on its own
    // scenario.
    ListFixture m_fx;
};

// n mice on their cables, models in catalogue order, spread over both cable
// product ids (the library lists at most five devices per id).
static QByteArray wiredMice(int n)
{
    // Ten model ids in catalogue order, so n runs from 0 to 10.
    static const int kMids[] = {7, 8, 9, 11, 12, 16, 17, 18, 22, 23};
    QJsonArray mice;
    for (int i = 0; i < n; ++i)
        mice.append(wiredMouse(QStringLiteral("m%1").arg(i), kMids[i], i % 2 ? "0A02" : "0A01"));
    return scenario(mice);
}

void tst_DialogChange::layout_data()
{
    // One row per device count; the list columns hold one entry per device index, in g_DeviceList
    // order.
    QTest::addColumn<int>("devices");
    QTest::addColumn<QList<int>>("pageOf");      // per device index
    QTest::addColumn<QList<QPoint>>("buttonAt");  // per device index, on its page
    QTest::addColumn<QList<QPoint>>("badgeAt");   // offline and connection badge
    QTest::addColumn<bool>("rightArrow");

    // A full page holds three 284-wide buttons at a 300-pixel pitch. Each badge sits 225 to the
    // right of its button and 20 down, e.g. 300 + 225 = 525.
    const QList<QPoint> full{{0, 0}, {300, 0}, {600, 0}};
    const QList<QPoint> fullBadges{{225, 20}, {525, 20}, {825, 20}};
    // With no devices there are no pages, buttons or badges, and neither arrow.
    QTest::newRow("none") << 0 << QList<int>{} << QList<QPoint>{} << QList<QPoint>{} << false;
    // A lone card is centred at x 305, so its badges sit at 305 + 225 = 530.
    QTest::newRow("one, centred") << 1 << QList<int>{0} << QList<QPoint>{{305, 0}} << QList<QPoint>{{530, 20}}
                                  << false;
    QTest::newRow("three, one full page") << 3 << QList<int>{0, 0, 0} << full << fullBadges << false;
    // The fourth device spills alone onto page 1 and is centred there, so the right arrow appears
    // on page 0.
    QTest::newRow("four, a full page and one centred")
        << 4 << QList<int>{0, 0, 0, 1} << full + QList<QPoint>{{305, 0}} << fullBadges + QList<QPoint>{{530, 20}}
        << true;
    QTest::newRow("seven, two full pages and one centred")
        << 7 << QList<int>{0, 0, 0, 1, 1, 1, 2} << full + full + QList<QPoint>{{305, 0}}
        << fullBadges + fullBadges + QList<QPoint>{{530, 20}} << true;
    // A last page with two cards places them at 135 and 445, 310 apart, instead of on the
    // three-card grid.
    QTest::newRow("five, the last page with two")
        << 5 << QList<int>{0, 0, 0, 1, 1} << full + QList<QPoint>{{135, 0}, {445, 0}}
        << fullBadges + QList<QPoint>{{360, 20}, {665, 20}} << true;
}

void tst_DialogChange::layout()
{
    QFETCH(int, devices);
    QFETCH(QList<int>, pageOf);
    QFETCH(QList<QPoint>, buttonAt);
    QFETCH(QList<QPoint>, badgeAt);
    QFETCH(bool, rightArrow);

    QVERIFY(m_fx.setUp(wiredMice(devices)));
    QVERIFY(m_fx.createPage());

    QCOMPARE(g_DeviceList.size(), devices);
    // The page count is the last device's page plus one: seven devices end on page 2, giving three
    // pages. An empty stack reports currentIndex -1.
    QCOMPARE(m_fx.stack()->count(), devices ? pageOf.last() + 1 : 0);
    QCOMPARE(m_fx.stack()->currentIndex(), devices ? 0 : -1);
    // label_2 shows only when the list is empty and label_3 only when it is not; exactly one of
    // them is visible.
    QCOMPARE(m_fx.label("label_2")->isVisible(), devices == 0);
    QCOMPARE(m_fx.label("label_3")->isVisible(), devices > 0);
    QCOMPARE(m_fx.toolButton("RightButton")->isHidden(), !rightArrow);
    // The first page never has a left arrow, whatever the device count.
    QVERIFY(m_fx.toolButton("LeftButton")->isHidden());
    QCOMPARE(m_fx.deviceButtons().size(), devices);

    for (int i = 0; i < devices; ++i) {
        // Buttons and badges are named by the device's index in g_DeviceList: btn<i>, label<i> and
        // UsbWifi<i>.
        QToolButton* button = m_fx.toolButton(QStringLiteral("btn%1").arg(i));
        QVERIFY(button);
        // Each button is a child of the stack page its index maps to, not of the page as a whole.
        QCOMPARE(button->parentWidget(), m_fx.stack()->widget(pageOf.at(i)));
        // Every card has the same 284x360 size; only its position varies.
        QCOMPARE(button->geometry(), QRect(buttonAt.at(i), QSize(284, 360)));
        // Both badges share one spot.
        QCOMPARE(m_fx.label(QStringLiteral("label%1").arg(i))->pos(), badgeAt.at(i));
        QCOMPARE(m_fx.label(QStringLiteral("UsbWifi%1").arg(i))->pos(), badgeAt.at(i));
        // The offline badge is 32x32; the connection badge shares its position.
        QCOMPARE(m_fx.label(QStringLiteral("label%1").arg(i))->size(), QSize(32, 32));
    }
}

void tst_DialogChange::paging_data()
{
    QTest::addColumn<int>("devices");
    // Each character is one click, applied in order; the lists below hold one entry per click.
    QTest::addColumn<QString>("clicks");  // R right, L left
    // After each click: page, left arrow shown, right arrow shown.
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QList<bool>>("left");
    QTest::addColumn<QList<bool>>("right");

    // Four devices make two pages. R moves to page 1, where only the left arrow shows; L returns
    // to page 0, where only the right arrow shows.
    QTest::newRow("two pages: one arrow on each") << 4 << "RL" << QList<int>{1, 0} << QList<bool>{true, false}
                                                  << QList<bool>{false, true};
    // A middle page keeps the arrow that was shown when it was reached.
    QTest::newRow("three pages there and back")
        << 7 << "RRLL" << QList<int>{1, 2, 1, 0} << QList<bool>{false, true, true, false}
        << QList<bool>{true, false, false, true};
}

void tst_DialogChange::paging()
{
    QFETCH(int, devices);
    QFETCH(QString, clicks);
    QFETCH(QList<int>, pages);
    QFETCH(QList<bool>, left);
    QFETCH(QList<bool>, right);

    QVERIFY(m_fx.setUp(wiredMice(devices)));
    QVERIFY(m_fx.createPage());
    for (int i = 0; i < clicks.size(); ++i) {
        // Each click goes through QTest, so it passes through the arrow button's own clicked
        // handling.
        QTest::mouseClick(m_fx.toolButton(clicks.at(i) == 'R' ? "RightButton" : "LeftButton"), Qt::LeftButton);
        QCOMPARE(m_fx.stack()->currentIndex(), pages.at(i));
        QCOMPARE(m_fx.toolButton("LeftButton")->isVisible(), left.at(i));
        QCOMPARE(m_fx.toolButton("RightButton")->isVisible(), right.at(i));
        // Paging keeps the empty-list message hidden and the hint shown on every page.
        QVERIFY(m_fx.label("label_2")->isHidden());
        QVERIFY(m_fx.label("label_3")->isVisible());
    }
}

void tst_DialogChange::badgesAndPictures_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("offlineBadge");
    // The connection badge's expected picture; an empty string means the badge must be hidden.
    QTest::addColumn<QString>("connectionBadge");  // empty: hidden
    QTest::addColumn<QString>("rateBadge");        // empty: none

    // Each row names the simulated id whose button is checked, then the picture that button
    // records in its "picture" property.
    QTest::newRow("mouse on its cable") << "m7" << "OnLine0.png" << false << "OnLineUsb.png" << "";
    QTest::newRow("1K receiver, mouse on") << "r8" << "OnLine1.png" << false << "OnLineWifi.png" << "1KHz.png";
    QTest::newRow("2K receiver, mouse on") << "r9" << "OnLine2.png" << false << "OnLineWifi.png" << "2KHz.png";
    QTest::newRow("4K receiver, mouse on") << "r11" << "OnLine3.png" << false << "OnLineWifi.png" << "4KHz.png";
    // An unpowered mouse behind its receiver: the offline badge shows and the connection badge
    // hides, but the rate badge stays.
    QTest::newRow("8K receiver, mouse off") << "r17" << "DisOnlin6.png" << true << "" << "8KHz.png";
    // A model id missing from the catalogue still gets a card with the fallback picture and a
    // connection badge.
    QTest::newRow("model outside the catalogue") << "m99" << "Unknow.png" << false << "OnLineUsb.png" << "";
}

void tst_DialogChange::badgesAndPictures()
{
    QFETCH(QString, device);
    QFETCH(QString, picture);
    QFETCH(bool, offlineBadge);
    QFETCH(QString, connectionBadge);
    QFETCH(QString, rateBadge);

    // Six mice: one on its cable, four behind receivers, and one uncatalogued model 99 on the
    // second product id. The last argument false turns m17 off.
    const QJsonArray mice{wiredMouse("m7", 7), wirelessMouse("m8", 8, 1, "r8"), wirelessMouse("m9", 9, 2, "r9"),
                          wirelessMouse("m11", 11, 4, "r11"), wirelessMouse("m17", 17, 8, "r17", false),
                          wiredMouse("m99", 99, "0A02")};
    const QJsonArray receivers{receiver("r8", 1, 8), receiver("r9", 2, 9), receiver("r11", 4, 11),
                               receiver("r17", 8, 17)};
    QVERIFY(m_fx.setUp(scenario(mice, receivers)));
    QVERIFY(m_fx.createPage());
    // Six entries, not ten: the four wireless mice appear through their receivers (looked up as
    // r8, r9, r11 and r17), beside m7 and m99.
    QCOMPARE(g_DeviceList.size(), 6);

    // indexOf maps a simulated id to its position in g_DeviceList, which also numbers its button
    // and badges.
    const int i = ListFixture::indexOf(device);
    QVERIFY(i >= 0);
    QToolButton* button = m_fx.toolButton(QStringLiteral("btn%1").arg(i));
    QCOMPARE(button->property("picture").toString(), picture);
    QLabel* offline = m_fx.label(QStringLiteral("label%1").arg(i));
    QLabel* connection = m_fx.label(QStringLiteral("UsbWifi%1").arg(i));
    QCOMPARE(offline->isHidden(), !offlineBadge);
    // The tooltip is checked in every row, shown or not, and is the same two-line text from
    // language 0.
    QCOMPARE(offline->toolTip(),
             LanguageTables::text(LanguageSection::DialogChange, 0, 5) + "\n"
                 + LanguageTables::text(LanguageSection::DialogChange, 0, 6));
    QCOMPARE(connection->isHidden(), connectionBadge.isEmpty());
    if (!connectionBadge.isEmpty())
        QCOMPARE(connection->property("picture").toString(), connectionBadge);

    QString rate;
    // The rate badge has no object name, so it is found as an unnamed label on the same page at
    // the button's position plus (7,10). When no label matches, rate stays empty, which is what
    // rows without a rate badge expect.
    for (QLabel* l : button->parentWidget()->findChildren<QLabel*>()) {
        if (l->objectName().isEmpty() && l->pos() == button->pos() + QPoint(7, 10)) {
            QCOMPARE(l->size(), QSize(42, 26));
            rate = l->property("picture").toString();
        }
    }
    QCOMPARE(rate, rateBadge);
}

void tst_DialogChange::pointerEnterRereadsTheDevice()
{
    // One receiver-connected mouse of model 11 and one cabled mouse, so each button can be entered
    // on its own.
    QVERIFY(m_fx.setUp(scenario({wirelessMouse("m11", 11, 4, "r11"), wiredMouse("m7", 7)}, {receiver("r11", 4, 11)})));
    QVERIFY(m_fx.createPage());
    QToolButton* receiverButton = m_fx.buttonOf("r11");
    QToolButton* cableButton = m_fx.buttonOf("m7");
    QVERIFY(receiverButton && cableButton);
    QCOMPARE(receiverButton->property("picture").toString(), QString("OnLine3.png"));

    // Turning the mouse off changes nothing shown until a button is entered.
    QVERIFY(HidSimControl::setPowered("m11", false));
    // Entering another button re-reads only that one.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(cableButton, &enter);
    QCOMPARE(receiverButton->property("picture").toString(), QString("OnLine3.png"));

    QCoreApplication::sendEvent(receiverButton, &enter);
    // Only after the receiver's own button is entered does it switch to its offline picture. Its
    // offline badge then shows, its connection badge hides and its list entry's online field drops
    // to 0.
    QCOMPARE(receiverButton->property("picture").toString(), QString("DisOnlin3.png"));
    const int i = ListFixture::indexOf("r11");
    QVERIFY(!m_fx.label(QStringLiteral("label%1").arg(i))->isHidden());
    QVERIFY(m_fx.label(QStringLiteral("UsbWifi%1").arg(i))->isHidden());
    QCOMPARE(g_DeviceList.at(i).online, quint8(0));

    QVERIFY(HidSimControl::setPowered("m11", true));
    // Leaving the button does not re-read the device, so the offline picture stays until the next
    // Enter.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(receiverButton, &leave);
    QCOMPARE(receiverButton->property("picture").toString(), QString("DisOnlin3.png"));
    QCoreApplication::sendEvent(receiverButton, &enter);
    QCOMPARE(receiverButton->property("picture").toString(), QString("OnLine3.png"));
}

void tst_DialogChange::foldingAndDuplicates_data()
{
    QTest::addColumn<QByteArray>("devices");
    // Simulated ids expected to have a button; every other device in the row must have none.
    QTest::addColumn<QStringList>("listed");  // simulated ids with a button
    QTest::addColumn<bool>("notice");

    // A wireless mouse that is also on its cable.
    QJsonObject cabled = wirelessMouse("m8", 8, 1, "r8");
    cabled.insert("cable", true);
    // While the mouse is cabled, its receiver entry is folded into the cable entry, so only m8 is
    // listed.
    QTest::newRow("mouse on its cable and its receiver: the cable entry only")
        << scenario({cabled}, {receiver("r8", 1, 8)})
        << QStringList{"m8"} << false;
    // Same mouse model but receivers of kinds 1 and 4: they count as different, so both are listed
    // and no notice appears.
    QTest::newRow("receivers of one model but different kinds")
        << scenario({wirelessMouse("m8", 8, 1, "r8")}, {receiver("r8", 1, 8), receiver("r8b", 4, 8, "4C0802")})
        << QStringList{"r8", "r8b"} << false;
    // Two kind-1 receivers for model 8 are duplicates. The notice appears and no device is listed
    // at all.
    QTest::newRow("two receivers of the same kind and model")
        << scenario({wirelessMouse("m8", 8, 1, "r8")}, {receiver("r8", 1, 8), receiver("r8b", 1, 8, "1C0802")})
        << QStringList{} << true;
    // Same model on the two cable product ids is also a duplicate.
    QTest::newRow("two mice of one model on their cables")
        << scenario({wiredMouse("m7", 7), wiredMouse("m7b", 7, "0A02")}) << QStringList{} << true;
    // Models 98 and 99 are both outside the catalogue; on cables they count as identical and raise
    // the notice.
    QTest::newRow("two models outside the catalogue on their cables")
        << scenario({wiredMouse("m98", 98), wiredMouse("m99", 99, "0A02")}) << QStringList{} << true;
    // Two uncatalogued devices raise no notice when one is on its cable and one behind a receiver.
    QTest::newRow("outside the catalogue, one cable and one receiver")
        << scenario({wiredMouse("m98", 98)}, {receiver("r99", 1, 99)}) << QStringList{"m98", "r99"} << false;
}

void tst_DialogChange::foldingAndDuplicates()
{
    QFETCH(QByteArray, devices);
    QFETCH(QStringList, listed);
    QFETCH(bool, notice);

    QVERIFY(m_fx.setUp(devices));
    // The driver is armed before the page is built, so a dialog raised while building is handled.
    // With a notice expected it closes QuestiondialogB by its CloseButton; otherwise any dialog
    // counts as a failure.
    ModalDialogDriver driver;
    if (notice)
        driver.expect("QuestiondialogB", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    else
        driver.forbidDialogs(true);
    QVERIFY(m_fx.createPage());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    // Exactly one notice, never one per duplicate pair.
    QCOMPARE(driver.seen().size(), notice ? 1 : 0);

    QCOMPARE(m_fx.deviceButtons().size(), listed.size());
    for (const QString& id : listed)
        QVERIFY2(m_fx.buttonOf(id), qPrintable(id));
    // With a duplicate, the page shows the empty state: no stack pages, the message, no hint and
    // no arrows.
    if (notice) {
        QCOMPARE(m_fx.stack()->count(), 0);
        QVERIFY(m_fx.label("label_2")->isVisible());
        QVERIFY(m_fx.label("label_3")->isHidden());
        QVERIFY(m_fx.toolButton("LeftButton")->isHidden());
        QVERIFY(m_fx.toolButton("RightButton")->isHidden());
    }
}

void tst_DialogChange::catalogueLargerThanFifteenModels()
{
    // Twenty models; the devices are of models 17 to 20.
    QString catalogue = homeCatalogue();
    // The count must match the groups added below, or the catalogue becomes unusable as in
    // unusableCatalogueIsNamed.
    catalogue.replace("DeviceTotal=10", "DeviceTotal=20");
    // Adds groups Drive11 to Drive20 with MID 40 + n, e.g. Drive17 gets MID 57 and Drive19 gets
    // MID 59.
    for (int n = 11; n <= 20; ++n)
        catalogue += QStringLiteral("\n[Drive%1]\nMID=%2\n").arg(n).arg(40 + n);
    // a and b are models 57 and 58 on cables. r1 and r2 are two kind-1 receivers of model 59,
    // which makes a duplicate pair.
    QVERIFY(m_fx.setUp(scenario({wiredMouse("a", 57), wiredMouse("b", 58, "0A02")},
                                {receiver("r1", 1, 59), receiver("r2", 1, 59, "1C0802")}),
                       catalogue));
    ModalDialogDriver driver;
    driver.expect("QuestiondialogB", [](QWidget* d) { ModalDialogDriver::click(d, "CloseButton"); });
    QVERIFY(m_fx.createPage());
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(m_fx.deviceButtons().size(), 0);

    // Without the second receiver of model 19 every device gets its button.
    QVERIFY(HidSimControl::unplug("r2"));
    // Unplugging r2 removes the duplicate, and the rescan lists a, b and r1.
    QTRY_COMPARE(m_fx.deviceButtons().size(), 3);
    // MID 57 sits in Drive17, the seventeenth group, so its zero-based model index is 16.
    QCOMPARE(g_DeviceList.at(ListFixture::indexOf("a")).modelIndex, 16);
}

void tst_DialogChange::unusableCatalogueIsNamed_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    // Replacing the line with nothing removes the count key entirely.
    QTest::newRow("no model count") << "DeviceTotal=10" << "";
    QTest::newRow("no models") << "DeviceTotal=10" << "DeviceTotal=0";
    QTest::newRow("count not a number") << "DeviceTotal=10" << "DeviceTotal=ten";
    // Twelve claims more models than the ten groups present.
    QTest::newRow("more models than groups") << "DeviceTotal=10" << "DeviceTotal=12";
    // INT_MAX as the count must be rejected like any other unusable count.
    QTest::newRow("count beyond any catalogue") << "DeviceTotal=10" << "DeviceTotal=2147483647";
    // An empty from makes the test replace the whole catalogue with a comment-only line.
    QTest::newRow("no catalogue at all") << "" << "";
}

// A catalogue that describes no usable model: the page names the file once,
// lists nothing, and does not take the devices for identical ones.
void tst_DialogChange::unusableCatalogueIsNamed()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QString catalogue = homeCatalogue();
    if (from.isEmpty())
        catalogue = "; nothing usable\n";
    else
        catalogue.replace(from, to);
    // Two uncatalogued models on cables would raise the duplicate notice under a usable catalogue
    // (see foldingAndDuplicates), so no dialog is allowed here.
    QVERIFY(m_fx.setUp(scenario({wiredMouse("m98", 98), wiredMouse("m99", 99, "0A02")}), catalogue));
    ModalDialogDriver driver;
    driver.forbidDialogs(true);
    QVERIFY(m_fx.createPage());
    // Nothing is expected, so there is nothing to wait for; the short wait gives a queued dialog
    // time to appear before allHandled is checked.
    QTest::qWait(50);
    QVERIFY2(driver.allHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(driver.seen().size(), 0);

    QCOMPARE(m_fx.deviceButtons().size(), 0);
    QVERIFY(m_fx.label("label_2")->isVisible());
    QVERIFY(m_fx.label("label_3")->isHidden());
    // The message names the file by its full native path, inserted as %1 into FileNotice entry 0.
    const QString path = QDir::toNativeSeparators(m_fx.link.appDir() + "/usersetting/Config.ini");
    QCOMPARE(m_fx.label("label_2")->text(), LanguageTables::text(LanguageSection::FileNotice, 0, 0).arg(path));
    // In the language the user picks, too.
    PostMsg::GetInstance()->PostAllLanguage(1);
    QCOMPARE(m_fx.label("label_2")->text(), LanguageTables::text(LanguageSection::FileNotice, 1, 0).arg(path));
    PostMsg::GetInstance()->PostAllLanguage(0);
}

void tst_DialogChange::choiceThatCannotBeSavedSaysSo_data()
{
    QTest::addColumn<bool>("writable");
    // true drives the language chooser; false drives the do-not-show-again box.
    QTest::addColumn<bool>("language");  // the language chooser, else the do-not-show-again box

    QTest::newRow("language, settings file writable") << true << true;
    QTest::newRow("language, settings file not writable") << false << true;
    QTest::newRow("do-not-show-again, settings file not writable") << false << false;
}

// A choice that cannot be written to the settings file would be lost at the
// next start: the user is told at once, in the language now shown.
void tst_DialogChange::choiceThatCannotBeSavedSaysSo()
{
    QFETCH(bool, writable);
    QFETCH(bool, language);
    QVERIFY(m_fx.setUp(wiredMice(1)));
    const QString ini = AppPaths::macroIniPath();
    if (!writable) {
        // A folder in the file's place: no write can succeed, not even as root.
        QFile::remove(ini);
        // QFile::remove runs first so mkpath can create a folder at the file's path; the inner x
        // keeps it from being empty.
        QVERIFY(QDir().mkpath(ini + "/x"));
    }
    SettingsStore::resetForTests();
    QVERIFY(m_fx.createPage());

    QString told;
    ModalDialogDriver driver;
    if (writable) {
        driver.forbidDialogs(true);
    } else {
        // The dialog's label text is captured before the dialog is closed, so it can be compared
        // after the driver finishes.
        driver.expect("SettingsNotSaved", [&](QWidget* d) {
            told = ModalDialogDriver::labelText(d, "label");
            ModalDialogDriver::click(d, "CloseButton");
        });
    }
    // Emitting activated(2) acts like a user picking index 2; the other branch calls the checkbox
    // slot as if the box were ticked.
    if (language)
        emit m_fx.page->findChild<QComboBox*>("comboBox")->activated(2);
    else
        m_fx.page->on_NoApear_clicked(true);
    QVERIFY2(driver.waitAllHandled(), qPrintable(driver.failures().join('\n')));
    QCOMPARE(driver.seen().size(), writable ? 0 : 1);
    // The notice names the file that could not be written.
    if (!writable) {
        QVERIFY2(told.contains(QDir::toNativeSeparators(ini)), qPrintable(told));
        // The notice uses the language shown once the choice is made: FileNotice table 2 after
        // picking language 2, and table 0 for the checkbox.
        QCOMPARE(told, LanguageTables::text(LanguageSection::FileNotice, language ? 2 : 0, 1)
                           .arg(QDir::toNativeSeparators(ini)));
    }

    // The language, the global index, the folder and the settings store all outlive the fixture,
    // so they are put back here.
    PostMsg::GetInstance()->PostAllLanguage(0);
    g_LanguageIndex = 0;
    QDir(ini).removeRecursively();
    SettingsStore::resetForTests();
}

void tst_DialogChange::deviceChangeRebuildsThePages()
{
    QVERIFY(m_fx.setUp(wiredMice(3)));
    QVERIFY(m_fx.createPage());
    QCOMPARE(m_fx.deviceButtons().size(), 3);
    // Removing the middle mouse leaves two cards on one page. The rescan renumbers them, so btn1
    // (former m2) takes the right slot at 445.
    QVERIFY(HidSimControl::unplug("m1"));
    QTRY_COMPARE(m_fx.deviceButtons().size(), 2);
    QCOMPARE(m_fx.stack()->count(), 1);
    QCOMPARE(m_fx.toolButton("btn1")->pos(), QPoint(445, 0));
    QVERIFY(HidSimControl::unplug("m0"));
    QVERIFY(HidSimControl::unplug("m2"));
    // Waiting on the hint alone is enough; the empty state is then checked in full.
    QTRY_VERIFY(m_fx.label("label_3")->isHidden());
    QCOMPARE(m_fx.stack()->count(), 0);
    QVERIFY(m_fx.label("label_2")->isVisible());
    // The empty-list text comes from DialogChange entry 0 in language 0.
    QCOMPARE(m_fx.label("label_2")->text(), LanguageTables::text(LanguageSection::DialogChange, 0, 0));
}

// Counts the page's paint events and notes what the first one showed.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(ListFixture* fx) : m_fx(fx) {}
    // Counts every paint event the page receives.
    int paints = 0;
    // Stays -1 until the first paint, so a test can tell whether any paint arrived.
    int buttonsAtFirstPaint = -1;
    // True when the first paint showed label_2 or label_3.
    bool messageAtFirstPaint = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // paints++ == 0 counts every page paint but records state only on the first.
        if (event->type() == QEvent::Paint && watched == m_fx->page.get() && paints++ == 0) {
            buttonsAtFirstPaint = m_fx->deviceButtons().size();
            messageAtFirstPaint = m_fx->label("label_2")->isVisible() || m_fx->label("label_3")->isVisible();
        }
        // Nothing is filtered; the event continues to the page.
        return QObject::eventFilter(watched, event);
    }

private:
    ListFixture* m_fx;
};

void tst_DialogChange::firstScanWaitsForTheFirstFrame_data()
{
    QTest::addColumn<bool>("painted");
    // Normal case: paint events reach the page.
    QTest::newRow("window painted") << true;
    // A window that is never painted (the desktop never exposes it) still lists its devices.
    QTest::newRow("window never painted") << false;
}

void tst_DialogChange::firstScanWaitsForTheFirstFrame()
{
    QFETCH(bool, painted);
    QVERIFY(m_fx.setUp(wiredMice(3)));
    // Where the window is painted, the fallback for a frame that never comes is
    // pushed out of reach: however slowly the first frame comes, it comes first.
    const double scale = Timing::scale();
    // Stretching every Timing delay keeps the never-painted fallback from firing first. The guard
    // puts the old scale back even if a check fails.
    if (painted)
        Timing::setScale(10000);
    auto restoreScale = qScopeGuard([scale] { Timing::setScale(scale); });

    // The page is built directly rather than through createPage, so the filter is in place before
    // the first show and first paint.
    m_fx.page.reset(new DialogChange(nullptr));
    PaintWatch watch(&m_fx);
    m_fx.page->installEventFilter(&watch);
    // With updates disabled the page gets no paint events, which leaves only the fallback to start
    // the scan.
    m_fx.page->setUpdatesEnabled(painted);
    m_fx.page->show();

    // Up to 5 s, covering the fallback delay in the unpainted row.
    QTRY_COMPARE_WITH_TIMEOUT(m_fx.deviceButtons().size(), 3, 5000);
    QVERIFY(m_fx.label("label_3")->isVisible());
    if (painted) {
        // Zero buttons at the first paint shows the scan began only after the first frame.
        QCOMPARE(watch.buttonsAtFirstPaint, 0);
        // No "connect a device" flashes up while the devices are still being listed.
        QVERIFY(!watch.messageAtFirstPaint);
        // A later paint has to follow to show the listed cards.
        QTRY_VERIFY(watch.paints > 1);
    } else {
        // No paint at all, yet the three buttons appeared above.
        QCOMPARE(watch.paints, 0);
    }
}

void tst_DialogChange::repairButtonFollowsTheRecord()
{
    QVERIFY(m_fx.setUp(wiredMice(1)));
    // Registry::setValue writes the repair record under the test key; the page reads it when it is
    // built.
    const QString key = Registry::mouseDriveTestKeyPath();
    QVERIFY(Registry::setValue(key, "UpdateFailInfo", "211,4,51,11"));
    QVERIFY(m_fx.createPage());
    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    const QString text0 = LanguageTables::text(LanguageSection::DialogChange, 0, 0);
    // The record names a receiver of model 11: the message names that model and the receiver.
    const QString text2 =
        QStringLiteral("ORX-M11 / ORX-R4K: ") + LanguageTables::text(LanguageSection::DialogChange, 0, 2);
    // With the record present, Repair is shown and label_2 carries the model prefix plus
    // DialogChange entry 2.
    QVERIFY(repair->isVisible());
    QCOMPARE(m_fx.label("label_2")->text(), text2);

    // The repair dialog reports the outcome of its run.
    emit PostMsg::GetInstance()->SigUpDateButton(true);
    QVERIFY(repair->isHidden());
    QCOMPARE(m_fx.label("label_2")->text(), text0);
    emit PostMsg::GetInstance()->SigUpDateButton(false);
    QVERIFY(repair->isVisible());
    QCOMPARE(m_fx.label("label_2")->text(), text2);

    // Enter opens the repair dialog like a click, centred on the page.
    UpDateRepair repairDialog;
    // The Enter handler opens whatever dialog this global points to. It is cleared at the end
    // because the local dialog goes out of scope.
    g_UpDateRepairDialog = &repairDialog;
    PostMsg::GetInstance()->PostEnterKey();
    QVERIFY(repairDialog.isVisible());
    QVERIFY(repairDialog.isModal());
    // The dialog is centred on a 1020x700 page. A 400x300 dialog, for example, lands 310 right and
    // 200 down from the page's top-left in global coordinates.
    QCOMPARE(repairDialog.pos(), m_fx.page->mapToGlobal(QPoint(0, 0))
                                     + QPoint((1020 - repairDialog.width()) / 2, (700 - repairDialog.height()) / 2));
    repairDialog.hide();

    // Every device change reads the record again.
    QVERIFY(Registry::remove(key, "UpdateFailInfo"));
    QVERIFY(HidSimControl::unplug("m0"));
    QTRY_VERIFY(repair->isHidden());
    QCOMPARE(m_fx.label("label_2")->text(), text0);
    // With Repair hidden, Enter no longer opens the dialog.
    PostMsg::GetInstance()->PostEnterKey();
    QVERIFY(!repairDialog.isVisible());
    g_UpDateRepairDialog = nullptr;
}

void tst_DialogChange::repairButtonShowsWhatItDoes_data()
{
    // Language indices passed to SlotAllLanguage.
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("German") << 1;
    QTest::newRow("Traditional Chinese") << 8;
}

// The Repair button has no caption in any language: its picture must carry a
// sign in the frame's amber, in the middle of the button as the page shows it.
void tst_DialogChange::repairButtonShowsWhatItDoes()
{
    QFETCH(int, language);
    // No devices, so the page shows only the message and Repair.
    QVERIFY(m_fx.setUp(wiredMice(0)));
    const QString pictures = m_fx.link.appDir() + "/Picture";
    // Any earlier link is removed, then the real Picture folder is linked into the fixture's app
    // directory so the button's image can load. The guard removes the link again.
    QFile::remove(pictures);
    QVERIFY(QFile::link(QStringLiteral(DESKLINK_APP_DIR "/Picture"), pictures));
    const auto unlink = qScopeGuard([&] { QFile::remove(pictures); });
    QVERIFY(Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", "211,4,51,11"));
    QVERIFY(m_fx.createPage());
    m_fx.page->SlotAllLanguage(language);
    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    QVERIFY(repair->isVisible());
    QVERIFY(repair->text().isEmpty());

    const QImage shot = m_fx.page->grab().toImage();
    const QRect button(repair->mapTo(m_fx.page.get(), QPoint(0, 0)), repair->size());
    // A 4-pixel inset on every side keeps the button's own frame out of the count.
    const QRect inside = button.adjusted(4, 4, -4, -4);
    int marks = 0;
    QPoint sum;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb c = shot.pixel(x, y);
            // A pixel counts as amber when red > 200, green > 140 and blue < 100.
            if (qRed(c) > 200 && qGreen(c) > 140 && qBlue(c) < 100) {
                ++marks;
                sum += QPoint(x, y);
            }
        }
    }
    // At least 40 amber pixels are required, so a stray pixel or two cannot pass as a sign.
    QVERIFY2(marks >= 40, qPrintable(QString("%1 marked pixels inside the frame").arg(marks)));
    // The centroid of the amber pixels; for example, a sign 5 right and 3 below the centre gives a
    // Manhattan distance of 8, still within the limit.
    const QPoint centre = sum / marks;
    QVERIFY2((centre - button.center()).manhattanLength() <= 8,
             qPrintable(QString("sign at (%1,%2)").arg(centre.x()).arg(centre.y())));
}

void tst_DialogChange::repairStandsClearOfTheCards_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("model");  // as the message names it
    // "cards gone" unplugs every card's device; "repaired" removes the record and reports success.
    QTest::addColumn<QString>("change");  // after the page was built: "", "cards gone", "repaired"

    // The record's device (a receiver of model 11, a mouse of model 17) is
    // away: the record stays, and its device is none of the cards listed. A
    // receiver's record names the receiver after its mouse's model.
    const QString receiver11 = QStringLiteral("ORX-M11 / ORX-R4K");
    const struct {
        const char* name;
        int index;
    } languages[] = {{"English", 0}, {"German", 1}, {"Traditional Chinese", 8}};
    // For each of three languages: 1 to 3 cards plus one "cards gone" row, giving 12 rows. The
    // five rows below bring the total to 17.
    for (const auto& l : languages) {
        for (int cards = 1; cards <= 3; ++cards)
            QTest::addRow("%s, %d card(s), receiver record", l.name, cards)
                << cards << l.index << QStringLiteral("211,4,51,11") << receiver11 << QString();
        // The cards' devices unplugged: the message and Repair stand alone.
        QTest::addRow("%s, cards to no card", l.name)
            << 2 << l.index << QStringLiteral("211,4,51,11") << receiver11 << QStringLiteral("cards gone");
    }
    QTest::newRow("English, 3 cards, mouse record") << 3 << 0 << QStringLiteral("210,8,51,17")
                                                    << QStringLiteral("ORX-M17") << QString();
    QTest::newRow("German, 2 cards, mouse record") << 2 << 1 << QStringLiteral("210,8,51,17")
                                                   << QStringLiteral("ORX-M17") << QString();
    // Four devices: the second page, reached with the arrow, holds one card.
    QTest::newRow("German, 4 devices, second page") << 4 << 1 << QStringLiteral("211,4,51,11") << receiver11
                                                     << QString();
    // The repair ended well beside the cards: neither Repair nor any message
    // stays above them, before the list is scanned again and after.
    QTest::newRow("English, 2 cards, repaired") << 2 << 0 << QStringLiteral("211,4,51,11") << receiver11
                                                << QStringLiteral("repaired");
    QTest::newRow("Traditional Chinese, 1 card, repaired") << 1 << 8 << QStringLiteral("210,8,51,17")
                                                           << QStringLiteral("ORX-M17") << QStringLiteral("repaired");
}

// While Repair is shown beside device cards, it and the repair message stand
// where they cover no card and no hint, and the message is shown whole.
void tst_DialogChange::repairStandsClearOfTheCards()
{
    QFETCH(int, cards);
    QFETCH(int, language);
    QFETCH(QString, record);
    QFETCH(QString, model);
    QFETCH(QString, change);

    QVERIFY(m_fx.setUp(wiredMice(cards)));
    QVERIFY(Registry::setValue(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo", record));
    // The global language is set before the page is built and restored by the guard, even if a
    // check fails.
    g_LanguageIndex = language;
    auto restoreLanguage = qScopeGuard([] { g_LanguageIndex = 0; });
    QVERIFY(m_fx.createPage());
    m_fx.page->SlotAllLanguage(language);
    // Four or more devices: move to page 1, where the single remaining card is the one to avoid.
    if (cards > 3)
        QTest::mouseClick(m_fx.toolButton("RightButton"), Qt::LeftButton);

    auto* repair = m_fx.page->findChild<QPushButton*>("Repair");
    QLabel* message = m_fx.label("label_2");
    QLabel* hint = m_fx.label("label_3");
    if (change == "cards gone") {
        for (int i = 0; i < cards; ++i)
            QVERIFY(HidSimControl::unplug(QStringLiteral("m%1").arg(i)));
        // The rescan is called directly rather than waited for; cards then drops to 0, so later
        // checks expect no hint and no buttons.
        DialogChange::HandleUsbChanged();
        cards = 0;
    } else if (change == "repaired") {
        // As the repair ends: its record goes, then the list is told.
        QVERIFY(Registry::remove(Registry::mouseDriveTestKeyPath(), "UpdateFailInfo"));
        PostMsg::GetInstance()->PostUpDateButton(true);
        // The state is checked, the list is rescanned, and it is checked again, so the result
        // holds across a rescan.
        for (int scan = 0; scan < 2; ++scan) {
            QVERIFY(repair->isHidden());
            QVERIFY2(!message->isVisible(), qPrintable(message->text()));
            QVERIFY(hint->isVisible());
            QCOMPARE(m_fx.deviceButtons().size(), cards);
            DialogChange::HandleUsbChanged();
        }
        // Repaired rows end here; Repair is hidden, so there is no layout to check.
        return;
    }
    QVERIFY(repair->isVisible());
    QVERIFY(message->isVisible());
    // The hint is shown only when there are cards.
    QCOMPARE(hint->isVisible(), cards > 0);

    const QString text2 = LanguageTables::text(LanguageSection::DialogChange, language, 2);
    QVERIFY(message->text().contains(text2));
    // The message begins with the model name the record points to, e.g. "ORX-M17" for the mouse
    // record.
    QVERIFY2(message->text().startsWith(model), qPrintable(message->text()));

    // Maps a widget's rectangle into page coordinates, so widgets with different parents can be
    // compared.
    auto onPage = [this](QWidget* w) { return QRect(w->mapTo(m_fx.page.get(), QPoint(0, 0)), w->size()); };
    const QRect repairRect = onPage(repair);
    const QRect messageRect = onPage(message);
    const QRect page = m_fx.page->rect();
    QVERIFY(page.contains(repairRect));
    QVERIFY(page.contains(messageRect));
    QVERIFY(!repairRect.intersects(messageRect));
    if (cards > 0) {
        QVERIFY(!repairRect.intersects(onPage(hint)));
        QVERIFY(!messageRect.intersects(onPage(hint)));
    }

    const QList<QToolButton*> buttons = m_fx.deviceButtons();
    QCOMPARE(buttons.size(), cards);
    int shown = 0;
    for (QToolButton* card : buttons) {
        if (!card->isVisible())
            continue;
        ++shown;
        const QRect cardRect = onPage(card);
        QVERIFY2(!repairRect.intersects(cardRect),
                 qPrintable(QString("Repair over %1").arg(card->objectName())));
        QVERIFY2(!messageRect.intersects(cardRect),
                 qPrintable(QString("label_2 over %1").arg(card->objectName())));
    }
    // Only cards on the current page are visible: four devices on page 1 show 4 - 3 = 1, and three
    // or fewer show all of them.
    QCOMPARE(shown, cards > 3 ? cards - 3 : cards);

    // The whole text, wrapped as the label wraps it, fits the label.
    QVERIFY(message->wordWrap());
    const QRect room = message->contentsRect();
    const QRect needed =
        message->fontMetrics().boundingRect(room, Qt::TextWordWrap | message->alignment(), message->text());
    QVERIFY2(room.contains(needed), qPrintable(QString("needs %1x%2 at (%3,%4), has %5x%6")
                                                   .arg(needed.width()).arg(needed.height())
                                                   .arg(needed.x()).arg(needed.y())
                                                   .arg(room.width()).arg(room.height())));
    // The height needed at the current width must not exceed the label's height, so no wrapped
    // line is cut off.
    QVERIFY(message->heightForWidth(message->width()) <= message->height());
}

void tst_DialogChange::languageChoice()
{
    QVERIFY(m_fx.setUp(wiredMice(1)));
    QVERIFY(m_fx.createPage());
    QStringList order;
    QString storedWhenPagesChanged;
    auto* bus = PostMsg::GetInstance();
    // Records the order of the two bus signals, and the stored language setting at the moment the
    // pages are told to switch.
    QMetaObject::Connection a = connect(bus, &PostMsg::SigAllLanguage, this, [&](int l) {
        order << QStringLiteral("AllLanguage(%1)").arg(l);
        storedWhenPagesChanged = SettingsStore::instance()->value("Language", "Language");
    });
    QMetaObject::Connection b = connect(bus, &PostMsg::SigLanguageSameB, this,
                                        [&](int l) { order << QStringLiteral("LanguageSameB(%1)").arg(l); });

    auto* combo = m_fx.page->findChild<QComboBox*>("comboBox");
    // Ten languages, with index 8 holding this label.
    QCOMPARE(combo->count(), 10);
    QCOMPARE(combo->itemText(8), QString::fromUtf8("繁体中文"));
    emit combo->activated(2);
    // Both lambdas capture locals by reference and the connections live as long as the test
    // object. They are cut here, before the locals go out of scope, so later signals cannot reach
    // them.
    disconnect(a);
    disconnect(b);

    // AllLanguage comes before LanguageSameB, and the choice is already saved as "2" when
    // AllLanguage arrives.
    QCOMPARE(order, (QStringList{"AllLanguage(2)", "LanguageSameB(2)"}));
    QCOMPARE(storedWhenPagesChanged, QString("2"));
    QCOMPARE(g_LanguageIndex, 2);
    QCOMPARE(m_fx.label("label_3")->text(), LanguageTables::text(LanguageSection::DialogChange, 2, 1));
    // The global receiver update text follows the new language as well.
    QCOMPARE(g_ReceiverUpdateText, LanguageTables::text(LanguageSection::DialogChange, 2, 8));
    // label0 is the offline badge of device 0; its tooltip switches to language 2.
    QCOMPARE(m_fx.label("label0")->toolTip(),
             LanguageTables::text(LanguageSection::DialogChange, 2, 5) + "\n"
                 + LanguageTables::text(LanguageSection::DialogChange, 2, 6));
    g_LanguageIndex = 0;
}

void tst_DialogChange::languageFromTheSettingsPageWritesNothing()
{
    QVERIFY(m_fx.setUp(wiredMice(0)));
    QVERIFY(m_fx.createPage());
    auto* combo = m_fx.page->findChild<QComboBox*>("comboBox");
    QSignalSpy all(PostMsg::GetInstance(), &PostMsg::SigAllLanguage);
    QSignalSpy same(PostMsg::GetInstance(), &PostMsg::SigLanguageSameB);
    QSignalSpy changed(combo, qOverload<int>(&QComboBox::currentIndexChanged));
    const QString stored = SettingsStore::instance()->value("Language", "Language");
    // A language set from the settings page only moves the chooser. It sends no bus signal, raises
    // no currentIndexChanged and leaves the stored setting as it was.
    PostMsg::GetInstance()->PostLanguageSameA(5);
    QCOMPARE(combo->currentIndex(), 5);
    QCOMPARE(all.count(), 0);
    QCOMPARE(same.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(SettingsStore::instance()->value("Language", "Language"), stored);

    // A re-translation restores the form's own texts and the first entry, silently.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(m_fx.page.get(), &change);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_fx.label("label_3")->text(), QString::fromUtf8("点击图案进入使用"));
}

void tst_DialogChange::windowButtonsOnlyAsk()
{
    QVERIFY(m_fx.setUp(wiredMice(0)));
    QVERIFY(m_fx.createPage());
    // The window buttons only post size requests on the bus: 2 for minimise, then 3 for close.
    QSignalSpy size(PostMsg::GetInstance(), &PostMsg::SigChangeSize);
    QTest::mouseClick(m_fx.toolButton("MinButton"), Qt::LeftButton);
    QTest::mouseClick(m_fx.toolButton("CloseButton"), Qt::LeftButton);
    QCOMPARE(size.count(), 2);
    QCOMPARE(size.at(0).at(0).toInt(), 2);
    QCOMPARE(size.at(1).at(0).toInt(), 3);
    // Close only asks, so the page stays visible.
    QVERIFY(m_fx.page->isVisible());
}

// Creates the application object and runs every slot above, once per data row.
QTEST_MAIN(tst_DialogChange)
#include "tst_dialogchange.moc"
