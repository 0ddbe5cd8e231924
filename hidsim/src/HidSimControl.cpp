/*
 * Static front for tests and hidsimctl over the one process-wide Simulator. Each control forwards
 * straight to the matching Simulator member, which takes the simulator's lock and works through
 * its folder, link and timer machinery. This class holds no state of its own. plug and unplug
 * share one Simulator call that takes a direction flag, and the three button presses share one
 * that takes a Button value. defaultDirectory alone bypasses the running instance and asks the
 * store for the folder named by the environment.
 */
#include "HidSimControl.h"

#include "SampleScenario.h"
#include "Simulator.h"

namespace hidsim {

namespace {
// Shorthand for the singleton. The first call anywhere in the process constructs the simulator,
// which loads the folder and starts its engine thread.
Simulator& sim()
{
    return Simulator::instance();
}
}  // namespace

bool HidSimControl::reset(const QByteArray& scenarioJson, QString* error)
{
    // An empty argument is replaced by the shipped sample, so reset() with no argument restores
    // the default devices and the simulator is never given an empty text.
    return sim().reset(scenarioJson.isEmpty() ? sampleScenario() : scenarioJson, error);
}

QByteArray HidSimControl::sampleScenario()
{
    return QByteArray(kSampleScenario);
}

QByteArray HidSimControl::scenario()
{
    return sim().scenario();
}

void HidSimControl::reload()
{
    sim().reload();
}

QString HidSimControl::directory()
{
    return sim().directory();
}

QString HidSimControl::defaultDirectory()
{
    // Asks only the environment through SimStore and does not consult the running instance, unlike
    // directory(), which reports the folder the instance opened.
    return SimStore::folderFromEnvironment();
}

QStringList HidSimControl::deviceIds()
{
    return sim().deviceIds();
}

QString HidSimControl::describe()
{
    return sim().describe();
}

QString HidSimControl::scenarioError()
{
    return sim().scenarioError();
}

QByteArray HidSimControl::path(const QString& id)
{
    return sim().pathOf(id);
}

bool HidSimControl::plug(const QString& id, QString* error)
{
    return sim().plug(id, true, error);
}

bool HidSimControl::unplug(const QString& id, QString* error)
{
    // Same Simulator call as plug with the direction false. Unplugging a mouse that is not on its
    // cable, or a receiver that is not plugged in, fails with an error text.
    return sim().plug(id, false, error);
}

bool HidSimControl::setPowered(const QString& mouseId, bool on, QString* error)
{
    return sim().setPowered(mouseId, on, error);
}

bool HidSimControl::setBattery(const QString& mouseId, int level, bool charging, QString* error)
{
    return sim().setBattery(mouseId, level, charging, error);
}

bool HidSimControl::pressDpiButton(const QString& mouseId, QString* error)
{
    // All three buttons go through one pressButton call, which refuses a mouse that is switched
    // off and off its cable, or one in its boot loader.
    return sim().pressButton(mouseId, Simulator::Button::Dpi, error);
}

bool HidSimControl::pressRateButton(const QString& mouseId, QString* error)
{
    return sim().pressButton(mouseId, Simulator::Button::Rate, error);
}

bool HidSimControl::pressLightButton(const QString& mouseId, QString* error)
{
    return sim().pressButton(mouseId, Simulator::Button::Light, error);
}

bool HidSimControl::pair(const QString& mouseId, const QString& receiverId, QString* error)
{
    return sim().pair(mouseId, receiverId, error);
}

QByteArray HidSimControl::configImage(const QString& mouseId)
{
    return sim().configImage(mouseId);
}

QByteArray HidSimControl::flash(const QString& mouseId, int profile)
{
    return sim().flash(mouseId, profile);
}

int HidSimControl::currentProfile(const QString& mouseId)
{
    return sim().currentProfile(mouseId);
}

bool HidSimControl::switchProfile(const QString& mouseId, int profile, QString* error)
{
    // Goes through the same change path as the other desk actions, so a linked mouse reports the
    // new profile (report 14) and then a refresh (report 10 bit 2).
    return sim().switchProfile(mouseId, profile, error);
}

bool HidSimControl::injectReport(const QByteArray& header, const QByteArray& data)
{
    return sim().injectReport(header, data);
}

void HidSimControl::failWrites(int count)
{
    sim().failWrites(count);
}

void HidSimControl::loseMouseAtWrite(int nth)
{
    sim().loseMouseAtWrite(nth);
}

void HidSimControl::failNextFirmwareTransfer(int atPercent)
{
    sim().failNextFirmware(atPercent);
}

void HidSimControl::holdFirmwareTransfer(const QString& id, int atPercent)
{
    sim().holdFirmware(id, atPercent);
}

bool HidSimControl::firmwareTransferHeld()
{
    return sim().firmwareHeld();
}

bool HidSimControl::setBootLoader(const QString& id, bool on, QString* error)
{
    return sim().setBootLoader(id, on, error);
}

void HidSimControl::setTimeScale(double factor)
{
    sim().setTimeScale(factor);
}

double HidSimControl::timeScale()
{
    return sim().timeScale();
}

void HidSimControl::setExtraLatencyUs(int us)
{
    sim().setExtraLatency(us);
}

QVector<CallRecord> HidSimControl::callLog()
{
    return sim().log().entries();
}

bool HidSimControl::callbacksIdle()
{
    // Checks the simulator's callback queues rather than the link state, so it can still be false
    // just after the link is closed.
    return sim().callbacksIdle();
}

void HidSimControl::clearCallLog()
{
    sim().log().clear();
}

}  // namespace hidsim
