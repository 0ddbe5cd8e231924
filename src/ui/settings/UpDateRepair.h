#pragma once

#include "device/FirmwareTransfer.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QProgressBar;
class QShortcut;
class QToolButton;

// The firmware update and repair dialog. The settings page keeps one hidden
// instance (g_UpDateRepairDialog); the device list opens it to repair an
// update that was interrupted: the repair check takes the device the record
// names when it waits in its boot loader, else a device in its boot loader
// that a shipped image fits, looks at the listed devices and decides whether a
// repair can start. Open, it checks again on every device change, also after
// a repair of its own failed (not while a run goes on, nor after a success).
//
// The repair transfer runs for the device the record names first, then for the
// other of the pair (receiver and mouse). The device library's
// progress reaches the GUI thread before it touches the dialog, the record or
// the log. An image is checked whole before it is sent; a bad one is refused.
class UpDateRepair : public QDialog
{
    Q_OBJECT

public:
    explicit UpDateRepair(QWidget* parent = nullptr);
    ~UpDateRepair() override;

    // Keeps g_UpDateRepairDialog's on-screen state in g_UpdateDialogShown.
    void setVisible(bool visible) override;

    // The dialog's states before it is shown.
    void ShowUpdateMode();
    void ShowIdleMode();
    void ShowRepairMode();
    void ShowProgressMode();
    // Status line text.
    void SetLabelText(const QString& text);
    // Whether the dialog shows a run (its progress or its result).
    bool ShowsRun() const;
    // Opened by the settings page for its update rather than for a repair:
    // Start starts that update, and the devices are the update's to check,
    // whichever page stands behind the dialog.
    void SetServesUpdate(bool update);
    bool ServesUpdate() const;

    // The top window's repair: skips the record analysis, then starts.
    void StartUpgradeFor(int mode);

    // The repair check; true = a repair can start (the dialog is then in update mode).
    bool RepairCheck();

    // The update dialog's own image search (empty version: every fitting image is taken).
    static bool FindFirmwareFile(uchar type, QString version, QString modelName, uchar customerId, uchar modelId);
    // Its image list: at most one image after a search.
    static QList<QByteArray>& repairImageList();

    // What the dialog says of a transfer that did not start.
    static QString notStartedText(FirmwareTransfer::Outcome outcome);

    // The repair transfer's messages, on the GUI thread.
    static void onTransferMessage(int kind, int value);
    static bool transferInProgress();

public slots:
    void on_CloseButton_clicked();
    void on_NewHong_clicked();
    void SlotAutoRepair(int result);
    void SlotAutoRepairProgress(int value);
    void SlotAllLanguage(int language);
    void SlotProgress(int value, int status);
    void on_NewHong_2_clicked();
    void SlotRepairCheckUpdate();

private:
    void buildForm();
    void applyLook();
    void bindKeys();
    // Shows or hides the progress bar; the status line takes its room while it is hidden.
    void showBar(bool shown);
    bool refuse(const QString& text);
    // Closing steps shared by the close cross and the cancel button.
    void leaveAfterRun();
    void startRepair();
    // Sends the first image of the repair list once its failure record is on
    // disk; false (nothing sent) for a bad image. When the transfer does not
    // start, `notSent` ends the run.
    bool sendRepairImage(void (UpDateRepair::*notSent)(FirmwareTransfer::Outcome));
    // The stage's image into the repair list; for a device reporting
    // `version`, only an image of another version.
    bool findStageImage(const QString& version = QString());
    // How a run ends whose first image, or whose second device's image, was
    // not sent; and a run whose devices are all repaired.
    void firstImageNotSent(FirmwareTransfer::Outcome outcome);
    void secondImageNotSent(FirmwareTransfer::Outcome outcome);
    void repairDone();
    // After a failed repair the dialog says so, then follows the devices as
    // before Start: Start is offered again at once when the device is ready.
    void followAfterFailure();
    // The progress message on the GUI thread.
    void repairEvent(int kind, int value);
    void repairEnded(bool success);
    // The image type of the stage's device: 211 receiver, 210 mouse.
    int stageType() const;
    UpdateRecords::Failure stageDevice() const;

    QFrame* m_frame = nullptr;
    QToolButton* m_closeButton = nullptr;
    QToolButton* m_newHong = nullptr;
    QToolButton* m_newHong2 = nullptr;
    QLabel* m_toolText = nullptr;
    QLabel* m_toolText2 = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QShortcut* m_returnKey = nullptr;
    QShortcut* m_enterKey = nullptr;
    QShortcut* m_escapeKey = nullptr;
    QString m_pictureFolder;

    // Texts of the current language.
    QString m_startCaption;
    QString m_cancelCaption;
    QString m_closeCaption;
    QString m_doneText;
    QString m_failedText;

    bool m_imageFound = false;
    QString m_receiverModelName;
    QString m_mouseModelName;
    QString m_modelGroup;
    int m_recordType = 0;
    int m_repairKind = 0;
    int m_repairCustomerId = 0;
    int m_repairModelId = 0;
    int m_repairDeviceCount = 1;
    // 0 the first device, 1 the second: the receiver first, unless the record
    // names the mouse.
    int m_stage = 0;
    bool m_mouseFirst = false;
    // Version text of the image sent last.
    QString m_sentVersion;
    bool m_startedFromTopWindow = false;
    bool m_servesUpdate = false;
    // What a failed repair said; it leads every refusal until Start is
    // offered again or the dialog is opened anew, so that the failure is not
    // lost behind the next device change.
    QString m_failureSaid;
};
