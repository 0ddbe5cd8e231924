#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class NoticeForm;

// Notice of the macro page's files: a file the page cannot take whole (an
// exchange file that is damaged, foreign or too large, or a macro file too
// large to read), a change of the macro folder that did not happen (a folder
// that cannot be written, a full disk), or an export onto a path where no file
// stands (a FIFO, a device node, a folder ...), which the notice names and
// says. Nothing was changed.
class MacroFileRefused : public QDialog
{
    Q_OBJECT

public:
    enum class Reason { NotAMacroFile, NotChanged, NotAFile };

    // `path` is the one a NotAFile notice names.
    explicit MacroFileRefused(QWidget* parent = nullptr, Reason reason = Reason::NotAMacroFile,
                              const QString& path = QString());
    ~MacroFileRefused() override;

    // Whether what stands at `path` is neither a file nor nothing (a FIFO, a
    // device node, a folder, a socket, a link to no file): what a NotAFile
    // notice says. Looked at without opening anything.
    static bool noFileAt(const QString& path);

public slots:
    void on_NewHong_clicked();
    void on_CloseButton_clicked();
    void SlotAllLanguage(int language);

private:
    std::unique_ptr<NoticeForm> m_form;
    Reason m_reason;
    QString m_path;
    int m_standing = -1;  // text position of what stands at m_path
};
