// The render device record: its signature check and the job state carried over a reset. Its
// size and the offset of every field are pinned by the static asserts of its header.
#include <gtest/gtest.h>

#include "render_device_fixture.h"

namespace {

using gdium_test::TestDevice;

TEST(RenderDevice, BothSignaturesAreChecked) {
  TestDevice device;
  EXPECT_TRUE(IsValidRenderDevice(device.get()));
  EXPECT_FALSE(IsValidRenderDevice(nullptr));
  for (DWORD RenderDevice::*field : {&RenderDevice::signature, &RenderDevice::signature2}) {
    device.get()->*field = 0x4444525A;  // the signature's bytes in the other order
    EXPECT_FALSE(IsValidRenderDevice(device.get()));
    device.get()->*field = kRenderSignature;
  }
  // "ZRDD" read as a little-endian value.
  EXPECT_EQ(kRenderSignature, static_cast<DWORD>('Z') << 24 | 'R' << 16 | 'D' << 8 | 'D');
}

TEST(RenderDevice, JobStateCarriedOverAResetKeepsTheWriteFailure) {
  // The job state a ResetPDEV carries: open document, sent header and a failed write.
  EXPECT_EQ(ContinuedJobFlags(kJobWriteFailed, 0), kJobContinued | kJobWriteFailed);
  EXPECT_EQ(ContinuedJobFlags(kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed | kJobPaperResend, kJobPaperResend),
            kJobContinued | kJobDocumentOpen | kJobHeaderSent | kJobWriteFailed | kJobPaperResend);
  EXPECT_EQ(ContinuedJobFlags(kJobSheetRotation | kJobRasterBanded, 0), kJobContinued);
}

}  // namespace
