#pragma once

#include "device/FlashDataMap.h"

#include <QList>

#include <atomic>

// The report callback given to UsbServerC_Start. The device library calls it on
// its own thread for every report of the linked device: it keeps the working
// image g_FlashData current, reads the receiver's own light and long-range
// modes with every full read, turns status changes into targeted reads,
// records the mouse firmware version and hands copies of the image and single
// values to the pages over the bus (blocking connections: it waits until they
// are applied).
//
// Reports shorter than a handler needs, and reports of other types, addresses
// or lengths, are dropped.
void OnHidReport(unsigned char* header, int headerLength, unsigned char* data, unsigned int dataLength);

// The targeted reads after a status change, from g_StatusChangedFlags.
void RereadChangedStatus();

// Asks the linked mouse for its whole configuration. Use it instead of
// UsbServer_ReadAllFlashData: an answer read before a change that was sent to
// the mouse afterwards is then told apart (and asked for again) rather than
// undoing that change. Answers to the targeted reads are treated alike.
void RequestFullRead();
// Forgets the reads asked for so far and what the mouse was known to hold;
// call when the link is (re)started, which drops their answers.
void ForgetRequestedReads();
// Every send of the working image tells of it here, with g_FlashDataMutex held.
// A send made while a change made at the mouse is still being read carried the
// older value; the image is then sent once more when the answers are in.
void NoteImageSentLocked();
// Any other send to the linked mouse (a whole image, a profile, a factory
// reset) tells of it here, with g_FlashDataMutex held. A read is asked behind
// it, whose answer tells that the mouse has taken it (any answer to a read
// asked after a send does).
void NoteWriteSentLocked();
// The mouse was told to clear its settings (a factory reset), with
// g_FlashDataMutex held. Like any send, the end waits for it; and the working
// image is no longer what the mouse holds, so nothing sends it or keeps it as
// the mouse's until a whole read asked after the reset is in (one asked before
// may still answer with the settings just cleared).
void NoteResetSentLocked();
// What was sent to the mouse is still on its way for as long as its transfer
// takes, and closing the link or ending the process stops it. Waits, keeping
// the GUI alive and at most `ms` (through the timing seam), until the mouse has
// taken every write sent so far: a read asked now is answered only after them.
// True when nothing sent is outstanding; false when the mouse is away or did
// not answer in time: those writes are not known to have reached it. GUI thread.
// The default allows a few whole images at the slowest report rate (about
// 0.9 s each) and still ends the program within a few seconds.
constexpr int kSentWritesWaitMs = 3000;
bool WaitForSentWrites(int ms = kSentWritesWaitMs);
// What the mouse is known to hold of the working image: all of it once every
// write sent has been taken, else the image as of the last write it took (the
// later ones left out). False while the image is not the open device's. The
// caller holds g_FlashDataMutex.
bool ConfirmedImageLocked(FlashDataMap* out);

// Set by the connected report: the next full read clears the key-event and
// macro records.
extern std::atomic<bool> g_ConnectCleanupPending;
