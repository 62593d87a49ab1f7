// DriverLock and the model table: a load holds the lock from before its first cache read to after
// its last cache write, and the lookups and capability queries take no lock at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "model/driver_module.h"
#include "model/model_queries.h"
#include "model/model_table_fixture.h"

namespace {

using namespace model_table_fixture;
using namespace std::chrono_literals;

// Another thread that asks for DriverLock at the first load event and reports whether it got
// it by the time of each later event.
struct LockProbe {
  static std::atomic<bool>& Acquired() {
    static std::atomic<bool> acquired{false};
    return acquired;
  }
  static std::vector<bool>& HeldAtEvent() {
    static std::vector<bool> held;
    return held;
  }
  static std::thread& Thread() {
    static std::thread thread;
    return thread;
  }

  static void Observe(ModelLoadEvent event, LPCWSTR model) {
    LoadLog::Observe(event, model);
    if (!Thread().joinable()) {
      Thread() = std::thread([] {
        EnterDriverLock();
        Acquired() = true;
        LeaveDriverLock();
      });
      // Time enough for the thread to take a free lock.
      std::this_thread::sleep_for(50ms);
    }
    HeldAtEvent().push_back(!Acquired().load());
  }

  static void Reset() {
    if (Thread().joinable()) Thread().join();
    Thread() = std::thread();
    Acquired() = false;
    HeldAtEvent().clear();
  }
};

class ModelTableLock : public ModelTableTest {
 protected:
  void TearDown() override {
    LockProbe::Reset();
    ModelTableTest::TearDown();
  }
};

// At every step of a cold load (rebuilds and cache writes) and of a load from the caches (cache
// reads), another thread cannot have the lock; it gets it as soon as the load returns.
TEST_F(ModelTableLock, LoadHoldsTheLockThroughEveryStep) {
  const struct {
    const char* what;
    Events events;
  } kLoads[] = {{"cold", kColdLoad}, {"from the caches", kCachedLoad}};
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.what);
    LockProbe::Reset();
    SetModelLoadObserver(LockProbe::Observe);
    EXPECT_EQ(FreshLoad(kSampleColourModel), load.events);
    EXPECT_EQ(LockProbe::HeldAtEvent(), std::vector<bool>(load.events.size(), true));
    LockProbe::Thread().join();
    EXPECT_TRUE(LockProbe::Acquired().load());
    LockProbe::Reset();
  }
}

// While another thread holds DriverLock, a load waits before it reads anything, even the caches.
TEST_F(ModelTableLock, LoadWaitsForTheLockBeforeReadingAnything) {
  ASSERT_EQ(FreshLoad(kSampleColourModel), kColdLoad);
  FreeModelTable();
  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    EnterDriverLock();
    held.set_value();
    release.get_future().wait();
    LeaveDriverLock();
  });
  held.get_future().wait();
  std::future<int> load =
      std::async(std::launch::async, [] { return LoadModelData(kSampleColourModel, NULL, FALSE); });
  EXPECT_EQ(load.wait_for(100ms), std::future_status::timeout);
  EXPECT_TRUE(LoadLog::Take().empty());
  release.set_value();
  holder.join();
  EXPECT_EQ(load.get(), 0);
  EXPECT_EQ(LoadLog::Take(), kCachedLoad);
}

// The lookups and the capability queries answer while another thread holds DriverLock.
TEST_F(ModelTableLock, QueriesTakeNoLock) {
  LoadModelData(kSampleColourModel, NULL, FALSE);
  ModelRecord* record = FindModelRecord(kSampleColourModel);
  ASSERT_NE(record, nullptr);

  std::promise<void> held;
  std::promise<void> release;
  std::thread holder([&] {
    EnterDriverLock();
    held.set_value();
    release.get_future().wait();
    LeaveDriverLock();
  });
  held.get_future().wait();
  std::future<bool> queries = std::async(std::launch::async, [record] {
    return FindModelRecord(kSampleColourModel) == record &&
           FindModelDefaults(kSampleColourModel) == &record->Defaults &&
           LookupModelRecord(u"kelv colour 5400 pcl") == record &&
           GetModelInfo(kSampleColourModel) == &record->Info &&
           GetCustomPaperLimits(&record->Info) != nullptr && GetModelRecordCount() == 1;
  });
  std::future_status status = queries.wait_for(2s);
  release.set_value();
  holder.join();
  EXPECT_EQ(status, std::future_status::ready);
  EXPECT_TRUE(queries.get());
}

}  // namespace
