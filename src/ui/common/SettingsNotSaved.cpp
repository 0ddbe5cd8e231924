/*
 * Tells the user that settings could not be written or could not be read. The static helpers
 * return early when nothing failed. Otherwise they build a modal notice on the stack, centre it
 * over the given widget's window when one is given, and block in exec until it closes. The file
 * names reach the label only through SlotAllLanguage, which puts them into the language entry.
 */
#include "ui/common/SettingsNotSaved.h"

#include "app/LanguageTables.h"
#include "ui/common/NoticeForm.h"
#include "ui/common/StyleHelper.h"

#include <QDir>
#include <QLabel>

SettingsNotSaved::SettingsNotSaved(const QStringList& files, Fault fault, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<NoticeForm>(this, QStringLiteral("SettingsNotSaved"), QStringLiteral("SettingsNotSavedA"),
                                          QStringLiteral("Your settings could not be saved."), QStringList(),
                                          QStringList()))
    , m_fault(fault)
{
    // Names are kept with the platform's separators, the form in which the notice shows them.
    for (const QString& file : files)
        m_files << QDir::toNativeSeparators(file);
    // Room for the names of the files, which may be long paths.
    m_form->resize(this, 420, 200);
    m_form->label->setGeometry(15, 35, 390, 145);
    NoticeForm::connectDialog(this);
}

SettingsNotSaved::~SettingsNotSaved() = default;

void SettingsNotSaved::tellIfNotSaved(bool saved, QWidget* over, const QString& file)
{
    if (saved)
        return;
    SettingsNotSaved notice({file}, Fault::NotWritten);
    if (over)
        StyleHelper::placeCentred(&notice, over->window(), 0, 0);
    notice.exec();
}

void SettingsNotSaved::tellNotRead(const QStringList& files, QWidget* over)
{
    if (files.isEmpty())
        return;
    SettingsNotSaved notice(files, Fault::NotRead);
    if (over)
        StyleHelper::placeCentred(&notice, over->window(), 0, 0);
    notice.exec();
}

void SettingsNotSaved::on_CloseButton_clicked()
{
    close();
}

void SettingsNotSaved::SlotAllLanguage(int language)
{
    // NotRead takes entry 2 of the file notice and NotWritten takes entry 1; the names go in one
    // per line.
    const int position = m_fault == Fault::NotRead ? 2 : 1;
    m_form->label->setText(
        LanguageTables::text(LanguageSection::FileNotice, language, position).arg(m_files.join(QLatin1Char('\n'))));
}
