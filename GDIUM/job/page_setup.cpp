// The page framing of vector jobs (see page_setup.h).
#include "job/page_setup.h"

#include "device/command_writers.h"
#include "device/render_device.h"
#include "device/spool_buffer.h"
#include "job/pjl_header.h"
#include "job/sheet_placement.h"
#include "vector/command_encoders.h"

namespace {

bool OutputFailed(const RenderDevice* device) { return (device->jobFlags & kJobWriteFailed) != 0; }

}  // namespace

BOOL SetupDuplexPage(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  SetHpglMode(device, kPclContext);  // the page starts in PCL (ESC%0A)
  return OutputFailed(device) ? FALSE : TRUE;
}

BOOL SetupNextLogicalPage(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  SetHpglMode(device, kPclContext);  // the further page starts in PCL (ESC%0A)
  return OutputFailed(device) ? FALSE : TRUE;
}

void WritePageOverlays(RenderDevice*) {}

BOOL WriteTransparencyInterleave(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  // A failed write is carried by the job's failure bit, which the page end and the flushes
  // report; the sheet is counted as ended either way.
  return EjectSheet(device);  // sheet frames and the form feed
}

BOOL WriteResolutionChange(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  return OutputFailed(device) ? FALSE : TRUE;
}

BOOL WritePjlJobTrailer(RenderDevice* device) {
  if (device == nullptr) return FALSE;
  SetHpglMode(device, kHpglContext);               // enter HP-GL/2 (ESC%0B)
  HpglPrintf(device, "IW;");                        // input window back to the whole page
  SetHpglMode(device, kPclContext);                 // return to PCL (ESC%0A)
  WritePclCommand(device, "\x1B", 'e', nullptr, TRUE);  // reset the printer (ESC E)
  static const char kUel[] = "\x1B%-12345X";
  WriteSpoolStrings(device, kUel, nullptr, nullptr);                         // universal exit language
  WriteSpoolStrings(device, "@PJL RDYMSG DISPLAY = \"\"\n", nullptr, nullptr);  // clear the panel message
  WritePreprintInfo(device);                                                 // the job summary comments
  WriteSpoolStrings(device, "@PJL EOJ NAME = \"End \"\n", nullptr, nullptr);   // end of job
  if (device->jobData[kJobDataJobAccessBlock].data != nullptr)
    WriteSpoolStrings(device, "@PJL EOJ\r\n", nullptr, nullptr);  // end of the access-controlled job
  WriteSpoolStrings(device, kUel, nullptr, nullptr);              // universal exit language
  return OutputFailed(device) ? FALSE : TRUE;
}

void ReinitPclJob(RenderDevice*) {}
