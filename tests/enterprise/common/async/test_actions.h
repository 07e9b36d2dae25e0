// Scripted actions, jobs, handlers and latches for tests that force orders of events.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/common/error.h"
#include "enterprise/common/async/action.h"
#include "enterprise/common/async/base_job.h"
#include "tests/core/common/assertion_recorder.h"

namespace AsyncTest {

// A gate that a test opens; waiting has a limit that only a failure reaches.
class Latch {
 public:
  // Notifies under the lock: a woken waiter may destroy the latch as soon as it returns,
  // which it cannot do before the lock is released.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  bool Wait() {
    std::unique_lock lock(mutex_);
    return opened_.wait_for(lock, std::chrono::seconds(60), [this] { return open_; });
  }
  bool IsOpen() {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Counts its completions and keeps the last result; `onCompleted` runs inside Completed.
class RecordingHandler : public Async::ActionHandler {
 public:
  void Completed(const Common::Error& result) override {
    {
      std::lock_guard lock(mutex_);
      last_ = result;
      thread_ = std::this_thread::get_id();
    }
    calls_.fetch_add(1);
    if (onCompleted) onCompleted(result);
    done_.Open();
  }

  int Calls() const { return calls_.load(); }
  Common::Error Last() {
    std::lock_guard lock(mutex_);
    return last_;
  }
  std::thread::id Thread() {
    std::lock_guard lock(mutex_);
    return thread_;
  }
  bool WaitDone() { return done_.Wait(); }

  std::function<void(const Common::Error&)> onCompleted;

 private:
  std::mutex mutex_;
  Common::Error last_;
  std::thread::id thread_;
  std::atomic<int> calls_{0};
  Latch done_;
};

// A job that counts Cancel calls; `onCancel` runs inside Cancel.
class ScriptedJob : public Async::BaseJob {
 public:
  void Cancel() override {
    cancels_.fetch_add(1);
    if (onCancel) onCancel();
  }
  int Cancels() const { return cancels_.load(); }

  std::function<void()> onCancel;

 private:
  std::atomic<int> cancels_{0};
};

// An action whose Perform runs `body` with the handler; keeps the handler for later.
class ScriptedAction : public Async::Action {
 public:
  using Body = std::function<std::shared_ptr<Async::Job>(Async::ActionHandler&)>;
  explicit ScriptedAction(Body body = {}) : body_(std::move(body)) {}

  std::shared_ptr<Async::Job> Perform(Async::ActionHandler& handler) override {
    handler_.store(&handler);
    performs_.fetch_add(1);
    return body_ ? body_(handler) : nullptr;
  }
  int Performs() const { return performs_.load(); }
  Async::ActionHandler* Handler() const { return handler_.load(); }

 private:
  Body body_;
  std::atomic<int> performs_{0};
  std::atomic<Async::ActionHandler*> handler_{nullptr};
};

// A describer with a fixed text and location.
class FixedDescriber : public Async::DescriptiveEntity {
 public:
  explicit FixedDescriber(const char16_t* text) : text_(text) {}
  Async::Description Describe() override {
    return Async::Description(text_, 0x5000 + 7, "describer.cpp", "Describe", 7);
  }

 private:
  const char16_t* text_;
};

// Fails the test on any assertion report that the test did not take.
class AssertionsFailTest : public ::testing::Test {
 protected:
  void TearDown() override {
    const std::vector<std::string> reports = recorder_.Take();
    EXPECT_TRUE(reports.empty()) << "unexpected assertion: " << reports.front();
  }
  std::vector<std::string> TakeAssertions() { return recorder_.Take(); }

 private:
  Common::Testing::AssertionRecorder recorder_;
};

}  // namespace AsyncTest
