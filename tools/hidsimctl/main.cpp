// hidsimctl: the person at the desk, for the virtual devices of the simulator
// folder. A program running on the same folder notices every change.
#include "HidSimControl.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

using hidsim::HidSimControl;

namespace {

// Printed on stdout for help, and on stderr after a usage problem.
const char kUsage[] =
    "usage: hidsimctl [--dir FOLDER] COMMAND [ARGUMENTS]\n"
    "\n"
    "The virtual devices live in FOLDER, else $HIDSIM_DIR, else ~/.hidsim.\n"
    "\n"
    "  list                          show every device, its connection, state and\n"
    "                                receiver settings (light mode, long range)\n"
    "  plug ID                       plug a receiver in, or a mouse's cable\n"
    "  unplug ID                     unplug a receiver, or a mouse's cable\n"
    "  power MOUSE on|off            switch a mouse on or off\n"
    "  battery MOUSE LEVEL [charging]  set the battery level 0..100\n"
    "  press MOUSE dpi|rate|light    press the mouse's DPI, report-rate or light button\n"
    "  pair MOUSE [RECEIVER]         put the mouse into pairing mode, or pair it\n"
    "                                with RECEIVER at once\n"
    "  profile MOUSE [N]             show the mouse's current profile (0..3), or\n"
    "                                switch it to profile N\n"
    "  dump MOUSE [OFFSET [LENGTH]]  the mouse's configuration image in hex; with\n"
    "                                OFFSET only LENGTH bytes (default 1) from there\n"
    "  fail-update PERCENT|off       the next firmware update fails at PERCENT\n"
    "  hold-update ID PERCENT|off    a firmware update of ID stops at PERCENT\n"
    "                                until the hold is taken off\n"
    "  bootloader ID on|off          put a mouse or receiver into its boot loader,\n"
    "                                or back to normal mode\n";

// Exits 0 for help, or 1 for a usage problem, which is printed above the text.
int usage(const QString& problem = QString())
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "hidsimctl: %s\n\n", qPrintable(problem));
    std::fputs(kUsage, problem.isEmpty() ? stdout : stderr);
    return problem.isEmpty() ? 0 : 1;
}

// Exits 2 for a command that ran and failed, apart from 1 for bad usage.
int result(bool ok, const QString& error)
{
    if (ok)
        return 0;
    std::fprintf(stderr, "hidsimctl: %s\n", qPrintable(error));
    return 2;
}

// A "0x" or "0X" prefix reads hex, otherwise decimal: "0x10" and "16" both give 16, while "0x"
// alone or "12a" fail and leave `*value` at 0.
bool number(const QString& text, int* value)
{
    bool ok = false;
    *value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16) : text.toInt(&ok, 10);
    return ok;
}

// args[0] names the mouse; an empty image is taken to mean there is no such mouse.
int dump(const QStringList& args)
{
    const QByteArray image = HidSimControl::configImage(args[0]);
    if (image.isEmpty())
        return result(false, "no mouse \"" + args[0] + "\"");
    QTextStream out(stdout);
    if (args.size() == 1) {
        // Prints the whole image in rows of 16 bytes, each headed by its decimal offset padded to
        // five digits, e.g. "00016:".
        for (int at = 0; at < image.size(); at += 16)
            out << QString("%1:").arg(at, 5, 10, QChar('0')) << ' ' << image.mid(at, 16).toHex(' ') << '\n';
        return 0;
    }
    int offset = 0;
    int length = 1;
    // The offset and length accept hex or decimal; more than three arguments is a usage error even
    // when the numbers parse.
    if (!number(args[1], &offset) || (args.size() > 2 && !number(args[2], &length)) || args.size() > 3)
        return usage("dump takes a mouse, an offset and a length");
    // The range must lie inside the image: for 256 bytes, offset 255 with length 1 passes and
    // offset 255 with length 2 fails.
    if (offset < 0 || length < 1 || offset + length > image.size())
        return result(false, QString("the image has %1 bytes").arg(image.size()));
    out << image.mid(offset, length).toHex(' ') << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // --dir is taken only as the first argument, and it is put in HIDSIM_DIR before anything reads
    // the folder.
    if (args.size() >= 2 && args[0] == "--dir") {
        qputenv("HIDSIM_DIR", args[1].toLocal8Bit());
        args = args.mid(2);
    }
    // Help needs no application object and no scenario.
    if (args.isEmpty() || args[0] == "help" || args[0] == "--help" || args[0] == "-h")
        return usage();

    QCoreApplication app(argc, argv);
    const QString command = args.takeFirst();
    QString error;

    // A scenario file that does not read would be shown as devices it does not
    // describe, or overwritten by the next change: say so and touch nothing.
    const QString scenarioError = HidSimControl::scenarioError();
    if (!scenarioError.isEmpty())
        return result(false, scenarioError);

    // Each command is matched by name and argument count; a mismatch falls through to the usage
    // error at the end.
    if (command == "list" && args.isEmpty()) {
        std::fputs(qPrintable(HidSimControl::describe()), stdout);
        return 0;
    }
    if ((command == "plug" || command == "unplug") && args.size() == 1)
        return result(command == "plug" ? HidSimControl::plug(args[0], &error)
                                        : HidSimControl::unplug(args[0], &error),
                      error);
    if (command == "power" && args.size() == 2 && (args[1] == "on" || args[1] == "off"))
        return result(HidSimControl::setPowered(args[0], args[1] == "on", &error), error);
    // The level is only parsed here; "charging" as a third argument sets charging.
    if (command == "battery" && (args.size() == 2 || (args.size() == 3 && args[2] == "charging"))) {
        int level = 0;
        if (!number(args[1], &level))
            return usage("the battery level is a number 0..100");
        return result(HidSimControl::setBattery(args[0], level, args.size() == 3, &error), error);
    }
    if (command == "press" && args.size() == 2) {
        using Press = bool (*)(const QString&, QString*);
        // Maps button names to press functions; an unknown name falls out of the loop to the final
        // usage error.
        const struct { const char* name; Press press; } buttons[] = {
            {"dpi", HidSimControl::pressDpiButton},
            {"rate", HidSimControl::pressRateButton},
            {"light", HidSimControl::pressLightButton},
        };
        for (const auto& b : buttons) {
            if (args[1] == QLatin1String(b.name))
                return result(b.press(args[0], &error), error);
        }
    }
    // Without a receiver, args.value(1) is an empty string.
    if (command == "pair" && (args.size() == 1 || args.size() == 2))
        return result(HidSimControl::pair(args[0], args.value(1), &error), error);
    if (command == "profile" && (args.size() == 1 || args.size() == 2)) {
        if (args.size() == 2) {
            int profile = 0;
            if (!number(args[1], &profile))
                return usage("the profile is a number 0..3");
            return result(HidSimControl::switchProfile(args[0], profile, &error), error);
        }
        // A negative profile means no such mouse.
        const int profile = HidSimControl::currentProfile(args[0]);
        if (profile < 0)
            return result(false, "no mouse \"" + args[0] + "\"");
        std::printf("%d\n", profile);
        return 0;
    }
    if (command == "dump" && !args.isEmpty())
        return dump(args);
    if (command == "fail-update" && args.size() == 1) {
        // -1 stands for "off"; a number must be 0..100.
        int percent = -1;
        if (args[0] != "off" && (!number(args[0], &percent) || percent < 0 || percent > 100))
            return usage("fail-update takes a percent 0..100 or off");
        HidSimControl::failNextFirmwareTransfer(percent);
        return 0;
    }
    if (command == "hold-update" && args.size() == 2) {
        int percent = -1;
        // Unlike fail-update, 0 is refused, so a hold needs 1..100.
        if (args[1] != "off" && (!number(args[1], &percent) || percent < 1 || percent > 100))
            return usage("hold-update takes a device and a percent 1..100 or off");
        HidSimControl::holdFirmwareTransfer(args[0], percent);
        return 0;
    }
    if (command == "bootloader" && args.size() == 2 && (args[1] == "on" || args[1] == "off"))
        return result(HidSimControl::setBootLoader(args[0], args[1] == "on", &error), error);
    // Echoes the command and its arguments as typed, and exits 1.
    return usage("unknown command or wrong arguments: " + (QStringList(command) + args).join(' '));
}
