/*
 * Runs the pairing dialog for a receiver. ResetPairPage picks the target and starts a 100 ms state
 * tick. A click takes the device thread's link permission, registers OnPairReport with the library
 * and asks the receiver to pair. Three things can end a pairing: a 1 s poll that finds the
 * receiver gone, a single-shot time limit, or a status report. The file-scope atomics are shared
 * with the library's thread, and each ending claims s_pairRunning with exchange(false), so only
 * the first reports. Closing is refused while pairing runs and otherwise gives the link back.
 */
#include "ui/settings/Match.h"

#include "app/Globals.h"
#include "app/LanguageTables.h"
#include "core/ConfigSettings.h"
#include "core/PostMsg.h"
#include "core/Timing.h"
#include "device/DeviceDiscovery.h"
#include "ui/common/StyleHelper.h"
#include "ui/home/DialogChange.h"

#include <HIDUsb.h>

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <atomic>

namespace {
// Poll interval; each tick asks for the pair status and checks that the target receiver is still
// enumerated.
constexpr int kPollMs = 1000;
constexpr int kStateTickMs = 100;
constexpr int kDotsMs = 500;
// Value of header[1] that OnPairReport accepts as a pair-status report.
constexpr int kPairStatusReport = 6;
// Passed as the capacity for the finder; the loop then reads only as many paths as the finder
// wrote back into count.
constexpr int kFindCapacity = 5;

// Shared by every pairing dialog (only one exists at a time). The report
// callback reads and writes the flags from the library's thread.
std::atomic<int> s_pairStatus{0};
// True from EnterPair until the first of poll, time limit or report claims it with
// exchange(false).
std::atomic<bool> s_pairRunning{false};
// Set only when a click actually turned g_LinkEnabled from 1 to 0, so giveLinkBack never enables a
// link this dialog did not disable.
std::atomic<bool> s_linkRestore{false};
int s_dotsStep = 0;  // GUI thread
// The dialog that results are handed to; GUI thread only.
QPointer<Match> s_current;
}

Match::Match(QWidget* parent)
    : QDialog(parent)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
    m_pictureFolder = StyleHelper::pictureFolder(QStringLiteral("Setting"));
    setWindowFlags(StyleHelper::noticeFlags());
    StyleHelper::useTranslucentBackground(this);
    StyleHelper::activateWhenShown(this);
    applyLook();

    // While the link is enabled, ResetPairPage targets this device rather than whichever device is
    // current at reset time.
    m_pathAtConstruction = currentDeviceCopy().path;

    m_pollTimer = new QTimer(this);
    m_stateTimer = new QTimer(this);
    m_dotsTimer = new QTimer(this);
    m_limitTimer = new QTimer(this);
    m_limitTimer->setSingleShot(true);
    connect(m_pollTimer, &QTimer::timeout, this, &Match::onPairTimeupDestroy);
    connect(m_stateTimer, &QTimer::timeout, this, &Match::onUSBTimeupDestroy);
    connect(m_dotsTimer, &QTimer::timeout, this, &Match::onTextTimeupDestroy);
    connect(m_limitTimer, &QTimer::timeout, this, &Match::onTimeLimit);
    connect(this, &Match::SigTimerStop, this, &Match::SlotStopTimer);
    connect(this, &Match::SigButtonEnable, this, &Match::SlotButtonenable);
    connect(m_closeButton, &QToolButton::clicked, this, &Match::WindowClosedSet);
    connect(PostMsg::GetInstance(), SIGNAL(SigAllLanguage(int)), this, SLOT(SlotAllLanguage(int)));
    SlotAllLanguage(g_LanguageIndex);
    // The newest dialog receives queued results; the destructor clears the flags only if it is
    // still this one.
    s_current = this;
}

Match::~Match()
{
    // A dialog destroyed while pairing (the program ends) leaves no flag behind.
    if (s_current == this) {
        s_pairRunning = false;
        giveLinkBack();
    }
}

int Match::pairStatus()
{
    return s_pairStatus;
}

bool Match::pairingRunning()
{
    return s_pairRunning;
}

void Match::buildForm()
{
    setObjectName(QStringLiteral("Match"));
    setWindowTitle(QStringLiteral("Dialog"));
    setFixedSize(458, 242);

    QFont font(QString::fromUtf8("微软雅黑"));
    font.setPointSize(11);

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("MatchA"));
    m_frame->setGeometry(0, 0, 458, 242);

    m_closeButton = new QToolButton(m_frame);
    m_closeButton->setObjectName(QStringLiteral("CloseButton"));
    m_closeButton->setGeometry(426, 10, 20, 20);
    m_closeButton->setFocusPolicy(Qt::NoFocus);

    m_picture = new QToolButton(m_frame);
    m_picture->setObjectName(QStringLiteral("toolButton_2"));
    m_picture->setGeometry(24, 50, 120, 60);
    m_picture->setEnabled(false);
    m_picture->setFocusPolicy(Qt::NoFocus);

    m_decoration = new QToolButton(m_frame);
    m_decoration->setObjectName(QStringLiteral("toolButton_3"));
    m_decoration->setGeometry(24, 120, 120, 10);
    m_decoration->setEnabled(false);
    m_decoration->setFocusPolicy(Qt::NoFocus);

    m_textEdit = new QTextEdit(m_frame);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setGeometry(160, 40, 276, 140);
    m_textEdit->setReadOnly(true);
    m_textEdit->setEnabled(false);
    m_textEdit->setFont(font);
    m_textEdit->setFocusPolicy(Qt::NoFocus);

    m_label = new QLabel(m_frame);
    m_label->setObjectName(QStringLiteral("label"));
    // Same geometry as the text edit; onUSBTimeupDestroy shows exactly one of the two.
    m_label->setGeometry(160, 40, 276, 140);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(font);
    m_label->hide();

    m_matchButton = new QToolButton(m_frame);
    m_matchButton->setObjectName(QStringLiteral("MatchButton"));
    m_matchButton->setGeometry(152, 190, 154, 32);
    m_matchButton->setFont(font);
    m_matchButton->setFocusPolicy(Qt::TabFocus);
}

void Match::applyLook()
{
    m_buttonColour = StyleHelper::colorRule(QStringLiteral("ButtonColor"));
    const QString labelColour = StyleHelper::colorRule(QStringLiteral("LabelColor"));
    m_frame->setStyleSheet(QStringLiteral("QFrame#MatchA{border:none;background:url(%1BackSecondPage.png) center no-repeat;}")
                               .arg(m_pictureFolder));
    m_closeButton->setStyleSheet(StyleHelper::toolButtonImages(
        m_pictureFolder, QStringLiteral("CloseSecondPage.png"), QStringLiteral("CloseSecondPageHover.png"),
        QStringLiteral("CloseSecondPageClick.png")));
    m_picture->setStyleSheet(StyleHelper::toolButtonImages(m_pictureFolder, QStringLiteral("Picture.png"),
                                                           QString(), QString()));
    m_decoration->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    m_textEdit->setStyleSheet(QStringLiteral("QTextEdit{border:none;background:transparent;%1}").arg(labelColour));
    if (!labelColour.isEmpty())
        m_label->setStyleSheet(labelColour);
    setButtonLook(QStringLiteral("Pair.png"), false);
}

void Match::setButtonLook(const QString& picture, bool disabledLook)
{
    // The disabled look forces black text instead of the configured button colour.
    const QString colour = disabledLook ? QStringLiteral("color:rgb(0,0,0);") : m_buttonColour;
    m_matchButton->setStyleSheet(QStringLiteral("QToolButton{border:none;%1border-image:url(%2%3);}")
                                     .arg(colour, m_pictureFolder, picture));
    m_matchButton->setProperty("look", picture);
}

void Match::setButtonText(const QString& text)
{
    m_matchButton->setText(text);
    // A button's new text replaces its shortcut with the text's mnemonic.
    if (m_spaceBound)
        m_matchButton->setShortcut(QKeySequence(Qt::Key_Space));
}

void Match::ResetPairPage()
{
    // From here on every setButtonText rebinds Space, including the first call a few lines below.
    m_spaceBound = true;
    s_dotsStep = 0;
    s_pairStatus = 0;
    m_matchButton->setEnabled(true);
    setButtonLook(QStringLiteral("Pair.png"), false);
    setButtonText(m_startText);

    // Device page open: target its device. Otherwise g_MatchMode nonzero takes g_SelectedDevice,
    // zero takes the first listed device, and an empty list leaves a default DeviceAllInfo with an
    // empty path.
    if (g_LinkEnabled == 1) {
        const DeviceAllInfo current = currentDeviceCopy();
        m_targetPath = m_pathAtConstruction;
        m_vid = current.vid;
        m_pid = current.pid;
        m_wired = current.direct;
        m_wiredOnly = DeviceDiscovery::WiredOnly(current);
    } else {
        DeviceAllInfo target;
        if (g_MatchMode != 0)
            target = g_SelectedDevice;
        else if (!g_DeviceList.isEmpty())
            target = g_DeviceList.first();
        m_targetPath = target.path;
        m_vid = target.vid;
        m_pid = target.pid;
        m_wired = target.direct;
        m_wiredOnly = DeviceDiscovery::WiredOnly(target);
    }
    showNotice();
    // Kept as a member because EnterPair hands its constData() pointer to the library for the
    // whole pairing.
    m_targetPathBytes = m_targetPath.toLatin1();
    // The configured id is truncated to 8 bits, e.g. 260 becomes 4.
    m_customerId = quint8(ConfigSettings::instance()->value(QStringLiteral("Option"), QStringLiteral("CID")).toInt());
    m_stateTimer->start(Timing::scaled(kStateTickMs));
    // Runs once at once so the widgets are right before the first 100 ms tick.
    onUSBTimeupDestroy();
}

void Match::onUSBTimeupDestroy()
{
    // While pairing runs, m_pairable and the widget choice stay as they were when it started.
    if (!s_pairRunning) {
        // A wired target (direct nonzero) gives 0: no pairing, and the notice label replaces the
        // instructions.
        m_pairable = m_wired ? 0 : 1;
        m_textEdit->setVisible(m_pairable);
        m_label->setVisible(!m_pairable);
    }
    m_matchButton->setEnabled(m_pairable);
    if (!m_pairable)
        setButtonLook(QStringLiteral("Pair.png"), true);
    // A mouse that may yet be paired through its receiver sees the button it
    // will use; one of a model without a receiver is offered nothing.
    m_matchButton->setVisible(!m_wiredOnly);
}

void Match::showNotice()
{
    m_label->setText(m_wiredOnly ? m_noReceiverText : m_wirelessOnlyText);
}

void Match::on_MatchButton_clicked()
{
    // Ignores clicks once paired (status 2) and on an unpairable target.
    if (s_pairStatus == 2 || !m_pairable)
        return;
    s_pairStatus = 1;
    m_dotsTimer->start(Timing::scaled(kDotsMs));
    setButtonLook(QStringLiteral("Pair.png"), false);
    setButtonText(m_pairingText);
    // The device thread must not reconnect while the dialog owns the link.
    int linked = 1;
    // Succeeds only if the link was 1; if it was already 0, s_linkRestore is left as it was.
    if (g_LinkEnabled.compare_exchange_strong(linked, 0))
        s_linkRestore = true;
    // Cleared so EnterPair takes its starting branch: timers, library registration, then the pair
    // request.
    s_pairRunning = false;
    EnterPair();
}

void Match::EnterPair()
{
    if (!s_pairRunning) {
        qDebug() << "Enter";
        s_pairRunning = true;
        m_pollTimer->start(Timing::scaled(kPollMs));
        m_limitTimer->start(Timing::scaled(kPairTimeLimitMs));
        const char* path = m_targetPathBytes.constData();
        // Registers OnPairReport, which then runs on the library's thread.
        UsbServerC_Start(path, path, &Match::OnPairReport);
        UsbServer_EnterDonglePairOnlyCid(m_customerId);
    } else {
        UsbServer_EnterDonglePairOnlyCid(m_customerId);
    }
}

void Match::onPairTimeupDestroy()
{
    // The answer arrives later as a report to OnPairReport, not as a return value.
    UsbServer_ReadDonglePairStatus();
    int count = kFindCapacity;
    const QByteArray vid = m_vid.toLatin1();
    const QByteArray pid = m_pid.toLatin1();
    char** paths = UsbFinderC_FindHidDevicesByDefaultDeviceId(vid.constData(), pid.constData(), &count);
    // A null list or zero count means the receiver was not found, so pairing fails below.
    for (int i = 0; paths && i < count; ++i) {
        // Target still present: keep waiting for a result.
        if (paths[i] && m_targetPathBytes == paths[i])
            return;
    }
    // The receiver is gone.
    if (s_pairRunning.exchange(false))
        showFailed();
}

void Match::onTimeLimit()
{
    // The receiver never answered with a result.
    if (s_pairRunning.exchange(false))
        showFailed();
}

void Match::showFailed()
{
    stopPairingTimers();
    // The button stays enabled (m_pairable unchanged), so the person can try again after the
    // failure text.
    s_pairStatus = 3;
    SlotButtonenable(0);
}

void Match::onTextTimeupDestroy()
{
    // Step 0..3 appends "", ".", "..", "..."; after "..." it wraps to 0.
    static const char* const kDots[4] = {"", ".", "..", "..."};
    m_matchButton->setText(m_pairingText + QLatin1String(kDots[s_dotsStep]));
    s_dotsStep = (s_dotsStep + 1) % 4;
}

void Match::OnPairReport(unsigned char* header, int headerLength, unsigned char* data, unsigned int dataLength)
{
    // A null or one-byte header counts as type 0 and is ignored.
    const int type = header && headerLength >= 2 ? header[1] : 0;
    qDebug() << "in2" << type;
    if (type != kPairStatusReport || !data || dataLength < 1)
        return;
    const int answer = data[0];
    // Only 2 (failed) and 3 (paired) end a pairing; any other answer keeps it waiting.
    if (answer != 2 && answer != 3)
        return;
    // Only the pairing that is waiting takes a result; a late answer to one that
    // already ended (time limit, receiver gone) changes nothing.
    if (!s_pairRunning.exchange(false))
        return;
    const bool paired = answer == 3;
    qDebug() << (paired ? "success" : "fail");
    // Answer 3 maps to status 2 (paired), answer 2 to status 3 (failed).
    s_pairStatus = paired ? 2 : 3;
    giveLinkBack();
    // The widgets belong to the GUI thread.
    QMetaObject::invokeMethod(
        qApp,
        [paired] {
            if (Match* match = s_current) {
                emit match->SigTimerStop();
                emit match->SigButtonEnable(paired ? 1 : 0);
            }
        },
        Qt::QueuedConnection);
}

void Match::stopPairingTimers()
{
    m_pollTimer->stop();
    m_dotsTimer->stop();
    m_limitTimer->stop();
}

void Match::SlotStopTimer()
{
    stopPairingTimers();
}

void Match::SlotButtonenable(int result)
{
    // 0 shows failure and leaves the button usable; 1 shows success and disables the button; other
    // values change nothing.
    if (result == 0) {
        setButtonText(m_failedText);
        setButtonLook(QStringLiteral("PairFail.png"), false);
    } else if (result == 1) {
        setButtonText(m_pairedText);
        setButtonLook(QStringLiteral("PairSuccess.png"), false);
        // Disabled so a paired receiver cannot be paired again from this page.
        m_matchButton->setEnabled(false);
    }
}

void Match::SlotAllLanguage(int language)
{
    // Positions 0 to 5 of the Match section map to the notice, the instructions and the four
    // button captions.
    auto t = [language](int position) { return LanguageTables::text(LanguageSection::Match, language, position); };
    m_wirelessOnlyText = t(0);
    m_noReceiverText = LanguageTables::text(LanguageSection::FormSetting, language, 44);
    showNotice();
    m_textEdit->setPlainText(t(1));
    m_startText = t(2);
    m_pairingText = t(3);
    m_failedText = t(4);
    m_pairedText = t(5);
    // Re-applies the caption for the current status in the new language; for example status 3
    // keeps showing the failed text.
    switch (s_pairStatus) {
    case 1:
        setButtonText(m_pairingText);
        break;
    case 2:
        setButtonText(m_pairedText);
        break;
    case 3:
        setButtonText(m_failedText);
        break;
    default:
        setButtonText(m_startText);
    }
}

void Match::giveLinkBack()
{
    // Not when the device page was left meanwhile (its device was unplugged):
    // the list owns the link then.
    int restore = 0;
    // The flag is consumed even when the device path is empty; compare_exchange 0→1 leaves a link
    // someone else already re-enabled untouched.
    if (s_linkRestore.exchange(false) && !currentDeviceCopy().path.isEmpty())
        g_LinkEnabled.compare_exchange_strong(restore, 1);
}

void Match::WindowClosedSet()
{
    reject();
}

void Match::reject()
{
    // While pairing runs, closing is ignored; pairing first ends by report, poll or time limit.
    if (s_pairRunning)
        return;
    giveLinkBack();
    // The program's end has stopped the device changes for good.
    if (!g_ProgramEnding)
        StartUsbChanged(&DialogChange::OnUsbChanged, 600);
    m_pollTimer->stop();
    m_stateTimer->stop();
    m_dotsTimer->stop();
    m_limitTimer->stop();
    QDialog::reject();
}
