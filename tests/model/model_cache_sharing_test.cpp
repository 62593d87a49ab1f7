// The caches shared by the processes of a machine: what one process builds, another takes
// without rebuilding or rewriting anything, and a process that reads while another keeps
// replacing the caches always finds a whole cache.
#include <gtest/gtest.h>

#include <windows.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "model/model_table_fixture.h"

namespace {

using namespace model_table_fixture;

// Runs body in a child process, whose table starts empty, and returns its exit code (the body's
// result), or -1 when it did not exit normally.
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    FreeModelTable();
    LoadLog::Clear();
    _exit(body());
  }
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int Count(const Events& events, ModelLoadEvent event) {
  int count = 0;
  for (ModelLoadEvent e : events) count += e == event;
  return count;
}

struct FileIdentity {
  ino_t inode = 0;
  long long mtimeNs = 0;
  bool operator==(const FileIdentity& o) const { return inode == o.inode && mtimeNs == o.mtimeNs; }
};

FileIdentity Identify(const std::string& path) {
  struct stat st;
  FileIdentity id;
  if (stat(path.c_str(), &st) == 0) {
    id.inode = st.st_ino;
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  }
  return id;
}

using ModelCacheSharing = ModelTableTest;

TEST_F(ModelCacheSharing, OneProcessBuildsTheOtherLoadsFromTheCaches) {
  // The first process finds no caches: it reads the description files and writes all three.
  int built = InChild([] {
    LoadModelData(kSampleColourModel, NULL, FALSE);
    LoadModelData(kSampleSmallModel, NULL, FALSE);
    Events events = LoadLog::Take();
    bool ok = Count(events, MODEL_LOAD_COMMON_CACHE_WRITTEN) == 1 &&
              Count(events, MODEL_LOAD_RECORD_CACHE_WRITTEN) == 2 &&
              Count(events, MODEL_LOAD_RECORD_REBUILT) == 2;
    return ok ? 0 : 1;
  });
  ASSERT_EQ(built, 0);
  const FileIdentity common = Identify(CacheHost(kCommonCache));
  const FileIdentity colour = Identify(CacheHost(kColourCache));
  const FileIdentity small = Identify(CacheHost(kSmallCache));
  ASSERT_NE(common.inode, 0u);
  ASSERT_NE(colour.inode, 0u);
  ASSERT_NE(small.inode, 0u);

  // The second takes both models from the caches: nothing is rebuilt and no file is replaced.
  int loaded = InChild([] {
    LoadModelData(kSampleColourModel, NULL, FALSE);
    LoadModelData(kSampleSmallModel, NULL, FALSE);
    Events events = LoadLog::Take();
    const Events expected = {MODEL_LOAD_COMMON_FROM_CACHE, MODEL_LOAD_RECORD_FROM_CACHE,
                             MODEL_LOAD_COMMON_FROM_CACHE, MODEL_LOAD_RECORD_FROM_CACHE};
    if (events != expected) return 1;
    ModelRecord* record = FindModelRecord(kSampleSmallModel);
    return record != NULL && record->valid == 1 && record->stampDefaultFile == 6 ? 0 : 2;
  });
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(Identify(CacheHost(kCommonCache)) == common);
  EXPECT_TRUE(Identify(CacheHost(kColourCache)) == colour);
  EXPECT_TRUE(Identify(CacheHost(kSmallCache)) == small);

  // And so does this process.
  EXPECT_EQ(FreshLoad(kSampleColourModel), kCachedLoad);
}

// One process keeps rebuilding and replacing the caches (forced loads) while another keeps
// loading into fresh tables: every cache the reader opens is whole, so it never rebuilds.
TEST_F(ModelCacheSharing, ReaderNeverSeesAHalfWrittenCache) {
  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  pid_t writer = fork();
  if (writer == 0) {
    SetModelLoadObserver(NULL);
    for (int i = 0; i < 40; i++) LoadModelData(kSampleColourModel, NULL, TRUE);
    _exit(0);
  }
  ASSERT_GT(writer, 0);
  int reader = InChild([] {
    for (int i = 0; i < 200; i++) {
      FreeModelTable();
      LoadModelData(kSampleColourModel, NULL, FALSE);
    }
    Events events = LoadLog::Take();
    return Count(events, MODEL_LOAD_COMMON_REBUILT) == 0 &&
                   Count(events, MODEL_LOAD_RECORD_REBUILT) == 0 &&
                   Count(events, MODEL_LOAD_RECORD_FROM_CACHE) == 200
               ? 0
               : 1;
  });
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(reader, 0);
  for (const std::string& name : CacheFolderNames())
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}  // namespace
