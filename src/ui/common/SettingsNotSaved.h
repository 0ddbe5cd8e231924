#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class NoticeForm;

// Notice: a choice the user made could not be written to the file that keeps
// it, which the notice names, so it will not survive a restart; or, at start,
// settings files that could not be read, which the program leaves as they are
// while it runs on its defaults. Closed with the cross in its corner.
class SettingsNotSaved : public QDialog
{
    Q_OBJECT

public:
    enum class Fault { NotWritten, NotRead };

    explicit SettingsNotSaved(const QStringList& files = QStringList(), Fault fault = Fault::NotWritten,
                              QWidget* parent = nullptr);
    ~SettingsNotSaved() override;

    // Shows the notice over `over`'s window when `saved` is false, naming `file`.
    static void tellIfNotSaved(bool saved, QWidget* over, const QString& file);
    // Shows the notice naming the settings files that could not be read, if any.
    static void tellNotRead(const QStringList& files, QWidget* over);

public slots:
    void on_CloseButton_clicked();
    void SlotAllLanguage(int language);

private:
    std::unique_ptr<NoticeForm> m_form;
    QStringList m_files;
    Fault m_fault;
};
