#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include "model/devmode_fixture.h"
#include "model/paper_queries.h"
#include "model/source_queries.h"
class Scratch : public devmode_testing::DevmodeMachine {};
TEST_F(Scratch, Dump) {
  for (const char16_t* m : {testing_support::kSampleColourModel, testing_support::kSampleSmallModel}) {
    ModelInfo* info = GetModelInfo(m);
    ModelRecord* r = LookupModelRecord(m);
    printf("flags %x finisher %x UiResHighOnly %d quality %d %d %d %d\n", info->Flags, info->FinisherType, info->UiResHighOnly, info->QualityType[0], info->QualityType[1], info->QualityType[2], info->QualityType[3]);
    printf("sources:"); for (int i = 0; i < info->SourceCount; i++) printf(" %d", GetPaperSourceId(info, i)); printf(" order %d\n", info->SourceOrder);
    printf("types:"); for (int i = 0; i < info->PaperTypeCount; i++) printf(" %d", GetPaperTypeId(info, 256 + i)); printf("\n");
    printf("media:"); for (int i = 0; i < info->MediaCount; i++) printf(" %d:%x", GetMediaTypeNumber(info, i), GetMediaTypeMask(info, i)); printf(" order %d\n", info->MediatypeOrder);
    printf("papers:"); for (int i = 0; i < info->PaperCount; i++) printf(" %d:%x:%d", GetModelPaperId(info, i), GetPaperSourceTypeMask(info, i), GetModelPaperFlags(info, i)); printf("\n");
    for (int b = 0; b < 6; b++) printf("limits %d: %d %d min %d %d\n", b, r->Limits[b].maxWidthMm, r->Limits[b].maxLengthMm, r->Limits[b].minWidthMm, r->Limits[b].minLengthMm);
    printf("ICM %d %d cutdis %d collatestyle %d blackfinish %d autobk %d\n", r->Defaults.UDICMMethod, r->Defaults.UDICMIntent, r->Defaults.UDSLP_Cut_Disabled, r->Defaults.UDCollateStyle, r->Defaults.UDBlackFinish, r->Defaults.UDAutoColorBkMode);
  }
}
