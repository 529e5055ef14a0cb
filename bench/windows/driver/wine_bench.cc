// The Windows half of `make bench`: runs trellium.exe, the bare engine host
// and the floor programs under Wine and prints one line per measured sample,
//
//   sample FIGURE baseline|subject|floor|floor-threads VALUE   (milliseconds; bytes, threads)
//   check private-growth-8MiB BYTES
//   check private-growth-per-thread BYTES
//
// for bench/run_bench.py to summarise. Everything is timed here, inside Wine,
// on the performance counter, so no launcher of Linux's lies in the figures.
//
//   wine_bench.exe ROUNDS WARMUP BIN RETURN_DIR BLOCK_DIR SERVICE_DIR CRASH_DIR
//
// BIN holds trellium.exe, bare_engine_host.exe, floor_host.exe,
// floor_service.exe and the stand-in engine;
// RETURN_DIR's stand-in settings say start=return, BLOCK_DIR's and
// SERVICE_DIR's start=block, CRASH_DIR's start=crash. The service "gateway" is installed from
// SERVICE_DIR for the run and uninstalled afterwards; the floor service is
// registered beside it twice (as it is, and with the idle threads that stand
// for those trellium makes ahead), working in SERVICE_DIR too, and deleted
// afterwards.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/child_process.h"
#include "driver/clock.h"
#include "driver/engine_journal.h"
#include "driver/private_memory.h"
#include "driver/registered_service.h"
#include "driver/service_control.h"
#include "driver/service_watch.h"

namespace trellium::bench {

namespace {

constexpr DWORD kLongWaitMs = 30'000;
// Time for a host to finish what it does around the engine's Start before
// its memory is read; the same for both hosts.
constexpr DWORD kSettleMs = 200;
constexpr std::size_t kProbeBytes = 8 << 20;
constexpr wchar_t kTrelliumServiceName[] = L"gateway";
constexpr wchar_t kFloorServiceName[] = L"gateway_floor";
constexpr wchar_t kFloorThreadsServiceName[] = L"gateway_floor_threads";
// The threads trellium makes before the engine's Start: in foreground mode
// the one for fault reports; as a service that one, the dispatcher's and
// the engine worker's.
constexpr int kForegroundThreadsAhead = 1;
constexpr int kServiceThreadsAhead = 3;

struct Places {
  std::wstring bin;
  std::wstring returnDir;
  std::wstring blockDir;
  std::wstring serviceDir;
  std::wstring crashDir;

  std::wstring trellium(std::wstring_view arguments) const {
    return quoted(bin + L"\\trellium.exe") + L" " + std::wstring(arguments);
  }
  std::wstring bareHost() const { return quoted(bin + L"\\bare_engine_host.exe"); }
  std::wstring floorHost(int idleThreads = 0) const {
    return quoted(bin + L"\\floor_host.exe") + (idleThreads > 0 ? L" " + std::to_wstring(idleThreads) : L"");
  }
  std::wstring floorService(const std::wstring& name, int idleThreads = 0) const {
    return quoted(bin + L"\\floor_service.exe") + L" " + name + L" " + quoted(serviceDir) +
           (idleThreads > 0 ? L" " + std::to_wstring(idleThreads) : L"");
  }
};

void printSample(std::string_view figure, std::string_view role, double value) {
  std::printf("sample %.*s %.*s %.6f\n", static_cast<int>(figure.size()), figure.data(),
              static_cast<int>(role.size()), role.data(), value);
  std::fflush(stdout);
}

Outcome<> expectExit(const ChildProcess& child, const char* what, DWORD expected) {
  auto exitCode = child.wait(kLongWaitMs);
  if (!exitCode) return std::unexpected(std::string(what) + ": " + exitCode.error());
  if (*exitCode != expected) {
    return std::unexpected(std::string(what) + " exited with " + std::to_string(*exitCode) + ", expected " +
                           std::to_string(expected));
  }
  return {};
}

// Wall time of one whole run, from before CreateProcessW to its end.
Outcome<double> timedRun(const std::wstring& commandLine, const std::wstring& directory, const char* what,
                         DWORD expectedExit) {
  const double begun = nowMs();
  auto child = ChildProcess::start(commandLine, directory);
  if (!child) return std::unexpected(std::string(what) + ": " + child.error());
  if (auto ended = expectExit(*child, what, expectedExit); !ended) return std::unexpected(ended.error());
  return nowMs() - begun;
}

// One of the programs a figure compares, under its role's name.
struct Contender {
  std::string_view role;
  std::function<Outcome<double>()> measure;
};

// `warmup` unprinted rounds, then `rounds` printed ones, each measuring every
// contender once; each round starts one contender further on, so that none
// always runs first.
Outcome<> alternate(int warmup, int rounds, std::string_view figure, const std::vector<Contender>& contenders) {
  for (int round = 0; round < warmup + rounds; ++round) {
    for (std::size_t i = 0; i < contenders.size(); ++i) {
      const Contender& contender = contenders[(round + i) % contenders.size()];
      auto value = contender.measure();
      if (!value) return std::unexpected(value.error());
      if (round >= warmup) printSample(figure, contender.role, *value);
    }
  }
  return {};
}

// A host's private bytes and threads while the engine sits in its Start.
struct MemorySample {
  double bytes = 0;
  double threads = 0;
};

Outcome<MemorySample> memoryOf(HANDLE process, DWORD processId) {
  auto bytes = privateBytes(process);
  if (!bytes) return std::unexpected(bytes.error());
  auto threads = threadCount(processId);
  if (!threads) return std::unexpected(threads.error());
  return MemorySample{static_cast<double>(*bytes), static_cast<double>(*threads)};
}

Outcome<MemorySample> bareHostMemory(const Places& places) {
  EngineJournal journal(places.blockDir);
  if (auto cleared = journal.clear(); !cleared) return std::unexpected(cleared.error());
  auto host = ChildProcess::start(places.bareHost(), places.blockDir);
  if (!host) return std::unexpected("bare_engine_host.exe: " + host.error());
  auto entered = journal.waitForStartEnter(kLongWaitMs);
  if (!entered) return std::unexpected("bare_engine_host.exe: " + entered.error());
  Sleep(kSettleMs);
  auto memory = memoryOf(host->handle(), GetProcessId(host->handle()));
  if (auto ended = host->terminate(); !ended) return std::unexpected(ended.error());
  return memory;
}

// The service "gateway" registered from SERVICE_DIR for as long as this lives.
class InstalledService {
 public:
  static Outcome<InstalledService> install(const Places& places) {
    auto installer = ChildProcess::start(places.trellium(L"-service install"), places.serviceDir);
    if (!installer) return std::unexpected("trellium.exe -service install: " + installer.error());
    if (auto done = expectExit(*installer, "trellium.exe -service install", 0); !done) {
      return std::unexpected(done.error());
    }
    auto watch = ServiceWatch::open(kTrelliumServiceName);
    if (!watch) return std::unexpected(watch.error());
    return InstalledService(places, std::move(*watch));
  }

  // A moved-from owner uninstalls nothing.
  InstalledService(InstalledService&& other) noexcept
      : places_(std::move(other.places_)),
        watch_(std::move(other.watch_)),
        installed_(std::exchange(other.installed_, false)) {}
  InstalledService& operator=(InstalledService&&) = delete;

  // Stops the service if a failed round left it running, then uninstalls it.
  ~InstalledService() {
    if (!installed_) return;
    for (const wchar_t* action : {L"-service stop", L"-service uninstall"}) {
      if (auto child = ChildProcess::start(places_.trellium(action), places_.serviceDir)) (void)child->wait(kLongWaitMs);
    }
  }

  const ServiceWatch& watch() const { return watch_; }

 private:
  InstalledService(const Places& places, ServiceWatch watch) : places_(places), watch_(std::move(watch)) {}

  Places places_;
  ServiceWatch watch_;
  bool installed_ = true;
};

// The process of the running service `watch` looks at, opened with `access`.
Outcome<UniqueKernelHandle> openServiceProcess(const ServiceWatch& watch, DWORD access) {
  auto status = watch.status();
  if (!status) return std::unexpected(status.error());
  HANDLE opened = OpenProcess(access, FALSE, status->dwProcessId);
  if (opened == nullptr) return lastErrorOf("OpenProcess");
  return UniqueKernelHandle(opened);
}

struct ServiceSamples {
  double startMs = 0;
  MemorySample memory;
  double stopMs = 0;
};

// One start and stop of the service: start is timed from issuing
// "-service start" to the engine's start-enter; memory is read while the
// engine sits in Start; stop is timed from the moment the service is first
// seen as SERVICE_STOPPED to the end of "-service stop".
Outcome<ServiceSamples> serviceRound(const Places& places, const ServiceWatch& watch) {
  ServiceSamples samples{};
  EngineJournal journal(places.serviceDir);
  if (auto cleared = journal.clear(); !cleared) return std::unexpected(cleared.error());

  const double issued = nowMs();
  auto starter = ChildProcess::start(places.trellium(L"-service start"), places.serviceDir);
  if (!starter) return std::unexpected("trellium.exe -service start: " + starter.error());
  auto entered = journal.waitForStartEnter(kLongWaitMs);
  if (!entered) return std::unexpected("service: " + entered.error());
  samples.startMs = *entered - issued;
  if (auto done = expectExit(*starter, "trellium.exe -service start", 0); !done) return std::unexpected(done.error());

  if (auto running = watch.waitForState(SERVICE_RUNNING, kLongWaitMs); !running) {
    return std::unexpected(running.error());
  }
  auto serviceProcess = openServiceProcess(watch, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE);
  if (!serviceProcess) return std::unexpected(serviceProcess.error());
  Sleep(kSettleMs);
  auto memory = memoryOf(serviceProcess->get(), GetProcessId(serviceProcess->get()));
  if (!memory) return std::unexpected(memory.error());
  samples.memory = *memory;

  auto stopper = ChildProcess::start(places.trellium(L"-service stop"), places.serviceDir);
  if (!stopper) return std::unexpected("trellium.exe -service stop: " + stopper.error());
  auto stopped = watch.waitForState(SERVICE_STOPPED, kLongWaitMs);
  if (!stopped) return std::unexpected(stopped.error());
  if (auto done = expectExit(*stopper, "trellium.exe -service stop", 0); !done) return std::unexpected(done.error());
  samples.stopMs = nowMs() - *stopped;

  if (WaitForSingleObject(serviceProcess->get(), kLongWaitMs) != WAIT_OBJECT_0) {
    return std::unexpected(std::string("the service's process did not end after it stopped"));
  }
  return samples;
}

// One start of the service `name` by the service manager, timed from
// StartServiceW to the engine's start-enter in SERVICE_DIR; then a stop
// request, SERVICE_STOPPED and the end of its process, so that the next
// start finds nothing of this one left.
Outcome<double> managedStart(const Places& places, const std::wstring& name) {
  auto control = ServiceControl::open(name);
  if (!control) return std::unexpected(control.error());
  auto watch = ServiceWatch::open(name);
  if (!watch) return std::unexpected(watch.error());
  EngineJournal journal(places.serviceDir);
  if (auto cleared = journal.clear(); !cleared) return std::unexpected(cleared.error());

  const double issued = nowMs();
  if (auto started = control->start(); !started) return std::unexpected(started.error());
  auto entered = journal.waitForStartEnter(kLongWaitMs);
  if (!entered) return std::unexpected(entered.error());

  if (auto running = watch->waitForState(SERVICE_RUNNING, kLongWaitMs); !running) {
    return std::unexpected(running.error());
  }
  auto serviceProcess = openServiceProcess(*watch, SYNCHRONIZE);
  if (!serviceProcess) return std::unexpected(serviceProcess.error());
  if (auto requested = control->requestStop(); !requested) return std::unexpected(requested.error());
  if (auto stopped = watch->waitForState(SERVICE_STOPPED, kLongWaitMs); !stopped) {
    return std::unexpected(stopped.error());
  }
  if (WaitForSingleObject(serviceProcess->get(), kLongWaitMs) != WAIT_OBJECT_0) {
    return std::unexpected(std::string("the service's process did not end after it stopped"));
  }
  return *entered - issued;
}

// trellium.exe's service against the floor service, both started by the
// service manager alone: what trellium's service start costs beyond the
// least a service host of the engine does.
Outcome<> serviceFloorFigure(const Places& places, int warmup, int rounds) {
  auto floor = RegisteredService::create(kFloorServiceName, places.floorService(kFloorServiceName));
  if (!floor) return std::unexpected("floor service: " + floor.error());
  auto floorThreads = RegisteredService::create(
      kFloorThreadsServiceName, places.floorService(kFloorThreadsServiceName, kServiceThreadsAhead));
  if (!floorThreads) return std::unexpected("floor service with threads: " + floorThreads.error());
  auto timed = [&places](const wchar_t* name, const char* what) {
    return [&places, name, what]() -> Outcome<double> {
      auto started = managedStart(places, name);
      if (!started) return std::unexpected(std::string(what) + ": " + started.error());
      return started;
    };
  };
  return alternate(warmup, rounds, "service-start-managed",
                   {{"subject", timed(kTrelliumServiceName, "trellium.exe service")},
                    {"floor", timed(kFloorServiceName, "floor_service.exe")},
                    {"floor-threads", timed(kFloorThreadsServiceName, "floor_service.exe with threads")}});
}

// The service figures; the bare host's memory is read before the service run
// in even rounds and after it in odd ones. The comparison with the floor
// service follows while "gateway" is still installed.
Outcome<> serviceFigures(const Places& places, int warmup, int rounds) {
  auto service = InstalledService::install(places);
  if (!service) return std::unexpected(service.error());
  for (int round = 0; round < warmup + rounds; ++round) {
    const bool counted = round >= warmup;
    Outcome<MemorySample> baseline;
    if (round % 2 == 0) baseline = bareHostMemory(places);
    auto samples = serviceRound(places, service->watch());
    if (!samples) return std::unexpected(samples.error());
    if (round % 2 != 0) baseline = bareHostMemory(places);
    if (!baseline) return std::unexpected(baseline.error());
    if (!counted) continue;
    printSample("service-start", "subject", samples->startMs);
    printSample("memory", "baseline", baseline->bytes);
    printSample("memory", "subject", samples->memory.bytes);
    printSample("threads", "baseline", baseline->threads);
    printSample("threads", "subject", samples->memory.threads);
    printSample("service-stop", "subject", samples->stopMs);
  }
  return serviceFloorFigure(places, warmup, rounds);
}

Outcome<> run(const Places& places, int warmup, int rounds) {
  auto growth = privateGrowthForWriting(kProbeBytes);
  if (!growth) return std::unexpected(growth.error());
  std::printf("check private-growth-8MiB %zu\n", *growth);
  auto perThread = privateGrowthPerThread();
  if (!perThread) return std::unexpected(perThread.error());
  std::printf("check private-growth-per-thread %zu\n", *perThread);

  const Contender bare{"baseline", [&] {
    return timedRun(places.bareHost(), places.returnDir, "bare_engine_host.exe", 0);
  }};
  const Contender floor{"floor", [&] { return timedRun(places.floorHost(), places.returnDir, "floor_host.exe", 0); }};
  const Contender floorThreads{"floor-threads", [&] {
    return timedRun(places.floorHost(kForegroundThreadsAhead), places.returnDir, "floor_host.exe with a thread", 0);
  }};
  auto startup = alternate(warmup, rounds, "startup",
                           {bare, floor, floorThreads, {"subject", [&] {
                              return timedRun(places.trellium(L"-debug"), places.returnDir, "trellium.exe -debug", 0);
                            }}});
  if (!startup) return startup;
  // An unknown action ends control mode with status 1 before the service
  // manager is asked anything.
  auto control = alternate(warmup, rounds, "control",
                           {bare, floor, {"subject", [&] {
                              return timedRun(places.trellium(L"-service bogus"), places.returnDir,
                                              "trellium.exe -service bogus", 1);
                            }}});
  if (!control) return control;
  // A hard fault at once in Start against the same run ending normally: the
  // difference is the time from the fault to the end of the process (the
  // report, its symbols and the dump).
  auto crash = alternate(warmup, rounds, "crash",
                         {{"baseline", [&] {
                            return timedRun(places.trellium(L"-debug"), places.returnDir, "trellium.exe -debug", 0);
                          }},
                          {"subject", [&] {
                            return timedRun(places.trellium(L"-debug"), places.crashDir,
                                            "trellium.exe -debug, start=crash", EXCEPTION_ACCESS_VIOLATION);
                          }}});
  if (!crash) return crash;
  return serviceFigures(places, warmup, rounds);
}

}  // namespace

}  // namespace trellium::bench

int wmain(int argc, wchar_t** argv) {
  using namespace trellium::bench;
  if (argc != 8) {
    std::fputs("usage: wine_bench.exe ROUNDS WARMUP BIN RETURN_DIR BLOCK_DIR SERVICE_DIR CRASH_DIR\n", stderr);
    return 2;
  }
  const int rounds = static_cast<int>(std::wcstol(argv[1], nullptr, 10));
  const int warmup = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  const Places places{argv[3], argv[4], argv[5], argv[6], argv[7]};
  if (auto done = run(places, warmup, rounds); !done) {
    std::fprintf(stderr, "wine_bench: %s\n", done.error().c_str());
    return 1;
  }
  return 0;
}
