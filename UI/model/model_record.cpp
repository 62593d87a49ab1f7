// Finding a model's record for the capability queries.
#include "model/model_record.h"

namespace {

ModelRecordLookup g_lookup = NULL;

}  // namespace

void SetModelRecordLookup(ModelRecordLookup lookup) { g_lookup = lookup; }

ModelRecord* LookupModelRecord(LPCWSTR modelName) {
  if (modelName == NULL || modelName[0] == 0 || g_lookup == NULL) return NULL;
  return g_lookup(modelName);
}

ModelRecord* LookupModelRecordOf(const ModelInfo* info) {
  if (info == NULL) return NULL;
  // The name is a fixed field of a block that may come from a cache file: look it up only when
  // it ends inside its field.
  for (int i = 0; i < MODEL_NAME_CCH; i++) {
    if (info->ModelName[i] == 0) return LookupModelRecord(info->ModelName);
  }
  return NULL;
}
