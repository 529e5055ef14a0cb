#include "servicemanager/service_runner.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>


namespace trellium::servicemanager {
namespace {

using State = ServiceState;

// Records what the service control manager would have been told; refuses the
// report with the given index, when set.
struct RecordingReporter {
  std::mutex lock;
  std::vector<StatusReport> reports;
  std::optional<std::size_t> refuseAt;
  std::uint32_t refusalCode = 0;

  std::optional<std::uint32_t> operator()(const StatusReport& report) {
    std::lock_guard guard(lock);
    std::size_t index = reports.size();
    reports.push_back(report);
    if (refuseAt && index == *refuseAt) return refusalCode;
    return std::nullopt;
  }
  std::vector<StatusReport> snapshot() {
    std::lock_guard guard(lock);
    return reports;
  }
};

struct CountingHandler final : ServiceHandler {
  diagnostics::Status startResult;
  diagnostics::Status stopResult;
  std::atomic<int> starts = 0;
  std::atomic<int> stops = 0;
  RunnerLoop* loop = nullptr;
  RunProgress progressInStop;
  diagnostics::Status Start(Service&) override {
    ++starts;
    return startResult;
  }
  diagnostics::Status Stop(Service&) override {
    ++stops;
    progressInStop = loop->progress();
    return stopResult;
  }
};

// One service run: the loop on this thread, the lifecycle on its own, the
// controls offered from a third as the dispatcher would.
struct RunnerHarness {
  RecordingReporter reporter;
  CountingHandler handler;
  Service service{SVCConfig{"trellium-test", "", "", "", {}, {}}};
  diagnostics::Error stored;
  RunProgress progressWhenRunning;
  RunProgress progressAtEnd;

  void operator()(std::vector<std::uint32_t> controls) {
    RunnerLoop loop([this](const StatusReport& r) { return reporter(r); });
    handler.loop = &loop;
    std::thread lifecycle([&] { runLifecycle(loop, handler, service, [&](diagnostics::Error e) { stored = e; }); });
    std::thread dispatcher([&] {
      loop.waitUntilRunningOrEnded();
      progressWhenRunning = loop.progress();
      for (std::uint32_t code : controls) loop.offerControl(ControlRequest{code, 0, nullptr});
    });
    loop.run();
    dispatcher.join();
    lifecycle.join();
    progressAtEnd = loop.progress();
  }
};

StatusReport report(State state, std::uint32_t code = 0) { return StatusReport{state, ExitCode{code, true}}; }

TEST(ServiceLifecycle, StartInterrogateIgnoreAndStop) {
  RunnerHarness run;
  run({control::kInterrogate, 200, 2 /* pause: not accepted */, control::kStop});
  EXPECT_EQ(run.reporter.snapshot(),
            (std::vector<StatusReport>{report(State::kStartPending), report(State::kRunning), report(State::kRunning),
                                       report(State::kStopPending), report(State::kStopped)}));
  EXPECT_EQ(run.handler.starts, 1);
  EXPECT_EQ(run.handler.stops, 1);
  EXPECT_FALSE(run.stored);
}

TEST(ServiceLifecycle, ShutdownStopsLikeStop) {
  RunnerHarness run;
  run({control::kShutdown});
  EXPECT_EQ(run.reporter.snapshot().back(), report(State::kStopped));
  EXPECT_EQ(run.reporter.snapshot()[2], report(State::kStopPending));
  EXPECT_EQ(run.handler.stops, 1);
}

// What the engine worker looks at before it asks for its own service's stop.
TEST(ServiceLifecycle, ProgressShowsTheTakenStopAndTheEnd) {
  for (std::uint32_t code : {control::kStop, control::kShutdown}) {
    SCOPED_TRACE(code);
    RunnerHarness run;
    run({control::kInterrogate, 200, code});
    EXPECT_EQ(run.progressWhenRunning, (RunProgress{false, false}));
    EXPECT_EQ(run.handler.progressInStop, (RunProgress{true, false}));
    EXPECT_EQ(run.progressAtEnd, (RunProgress{true, true}));
  }
  {
    SCOPED_TRACE("a refused report ends the run with no stop taken");
    RunnerHarness run;
    run.reporter.refuseAt = 1;
    run({});
    EXPECT_EQ(run.progressAtEnd, (RunProgress{false, true}));
  }
}

TEST(ServiceLifecycle, FailuresEndWithServiceSpecificCodes) {
  {
    SCOPED_TRACE("start fails");
    RunnerHarness run;
    run.handler.startResult = std::unexpected(diagnostics::Error::foreign("no start"));
    run({});
    EXPECT_EQ(run.reporter.snapshot(),
              (std::vector<StatusReport>{report(State::kStartPending), report(State::kStopped, 1)}));
    EXPECT_EQ(run.stored.plainText(), "no start");
    EXPECT_EQ(run.handler.stops, 0);
  }
  {
    SCOPED_TRACE("stop fails");
    RunnerHarness run;
    run.handler.stopResult = std::unexpected(diagnostics::Error::foreign("no stop"));
    run({control::kStop});
    EXPECT_EQ(run.reporter.snapshot().back(), report(State::kStopped, 2));
    EXPECT_EQ(run.stored.plainText(), "no stop");
  }
}

TEST(ServiceLifecycle, RefusedReportEndsTheLoopWithItsCode) {
  struct Case {
    std::string name;
    std::uint32_t refusal;
    std::uint32_t exitCode;
  };
  for (const Case& c : {Case{"with code", 6, 6}, Case{"without code", 0, 1064}}) {
    SCOPED_TRACE(c.name);
    RunnerHarness run;
    run.reporter.refuseAt = 1;  // SERVICE_RUNNING
    run.reporter.refusalCode = c.refusal;
    run({});
    EXPECT_EQ(run.reporter.snapshot(), (std::vector<StatusReport>{report(State::kStartPending),
                                                                  report(State::kRunning),
                                                                  report(State::kStopped, c.exitCode)}));
  }
}

TEST(ShouldRequestOwnStop, OnlyForARunStillGoingInThisProcess) {
  constexpr std::uint32_t self = 4242;
  struct Case {
    std::string name;
    RunProgress run;
    std::uint32_t serviceProcess;
    bool send;
  };
  const std::vector<Case> cases = {
      {"running here", {false, false}, self, true},
      {"running in another process", {false, false}, 77, false},
      {"running in no process", {false, false}, 0, false},
      {"stop taken", {true, false}, self, false},
      {"stopped reported", {false, true}, self, false},
      {"stop taken and stopped reported", {true, true}, self, false},
      {"stopped here, another process now", {true, true}, 77, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shouldRequestOwnStop(c.run, c.serviceProcess, self), c.send);
  }
}

}  // namespace
}  // namespace trellium::servicemanager
