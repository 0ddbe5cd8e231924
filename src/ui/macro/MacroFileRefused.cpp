/*
 * Shows a notice dialog on a NoticeForm for one of three reasons, and SlotAllLanguage sets its
 * text per language from the Macro section. For NotAFile, the constructor classifies what stands
 * at the path once, through AtomicFile::kindOf and then stat, and keeps the text position that
 * names it. noFileAt asks the same question, so a caller can decide before building the notice.
 * Both buttons only close the dialog.
 */
#include "ui/macro/MacroFileRefused.h"

#include "app/LanguageTables.h"
#include "core/AtomicFile.h"
#include "ui/common/NoticeForm.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <sys/stat.h>

namespace {
constexpr int kRefusedTextPosition = 25;  // section "Macro"
constexpr int kNotChangedTextPosition = 26;
constexpr int kNotAFileTextPosition = 27;  // "%1" the path, "%2" what stands there
constexpr int kNoFileTextPosition = 32;    // a link to no file, or a loop

// The text position that says what stands at `path` in a file's place, -1
// for a file or nothing.
int standingAt(const QString& path)
{
    struct Shape
    {
        mode_t type;
        int position;
    };
    // Maps the stat file type to the text position that names it; character and block devices
    // share one text.
    static const Shape kShapes[] = {{S_IFIFO, 28}, {S_IFCHR, 29}, {S_IFBLK, 29}, {S_IFDIR, 30}, {S_IFSOCK, 31}};
    // Links that end nowhere or loop are sorted out before stat, which follows links and would
    // fail on them.
    switch (AtomicFile::kindOf(path)) {
    case AtomicFile::Kind::DanglingLink:
    case AtomicFile::Kind::LinkLoop:
        return kNoFileTextPosition;
    case AtomicFile::Kind::NotAFile:
        break;
    default:
        return -1;
    }
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        for (const Shape& shape : kShapes) {
            if ((st.st_mode & S_IFMT) == shape.type)
                return shape.position;
        }
    }
    // Also -1 when stat fails or the type is not in the table, so noFileAt is then false.
    return -1;
}
}

MacroFileRefused::MacroFileRefused(QWidget* parent, Reason reason, const QString& path)
    : QDialog(parent)
    , m_form(std::make_unique<NoticeForm>(this, QStringLiteral("MacroFileRefused"), QStringLiteral("MacroFileRefusedA"),
                                          QStringLiteral("This file is not a valid macro file."),
                                          QStringList{QStringLiteral("NewHong")}, QStringList{QStringLiteral("OK")}))
    , m_reason(reason)
    , m_path(QDir::toNativeSeparators(path))
{
    if (m_reason == Reason::NotAFile) {
        // Classified from the path as given, not from the native-separator form kept for display.
        m_standing = standingAt(path);
        // Room for the path, which may be long, as in the settings notices.
        m_form->resize(this, 420, 200);
        m_form->label->setGeometry(15, 35, 390, 115);
    }
    NoticeForm::connectDialog(this);
}

bool MacroFileRefused::noFileAt(const QString& path)
{
    return standingAt(path) >= 0;
}

MacroFileRefused::~MacroFileRefused() = default;

void MacroFileRefused::on_NewHong_clicked()
{
    close();
}

void MacroFileRefused::on_CloseButton_clicked()
{
    close();
}

void MacroFileRefused::SlotAllLanguage(int language)
{
    // A NotAFile notice whose path classified as -1 falls through to the not-changed text.
    if (m_reason == Reason::NotAFile && m_standing >= 0) {
        m_form->label->setText(LanguageTables::text(LanguageSection::Macro, language, kNotAFileTextPosition)
                                   .arg(m_path, LanguageTables::text(LanguageSection::Macro, language, m_standing)));
    } else {
        const int position = m_reason == Reason::NotAMacroFile ? kRefusedTextPosition : kNotChangedTextPosition;
        m_form->label->setText(LanguageTables::text(LanguageSection::Macro, language, position));
    }
    m_form->buttons.at(0)->setText(LanguageTables::text(LanguageSection::Question, language, 2));
}
