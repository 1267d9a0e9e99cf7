// The live progress line on stderr: shown for a step that has run longer than half a
// second, only when stderr is a terminal and the user did not ask for quiet.
#ifndef VEXCLD_TOOLS_PROGRESS_H
#define VEXCLD_TOOLS_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexcld::tool {

class VexCldToolProgress {
 public:
  // enabled: quiet not asked; the line appears only when stderr is also a terminal.
  explicit VexCldToolProgress(bool enabled);
  ~VexCldToolProgress();
  VexCldToolProgress(const VexCldToolProgress&) = delete;
  VexCldToolProgress& operator=(const VexCldToolProgress&) = delete;

  // Starts a phase of total steps (the counter shown beside the step name).
  void StartPhase(const std::string& phase, int total);
  // A step begins or ends; steps may run on several threads at once.
  int Begin(const std::string& step);
  void End(int slot);

 private:
  using Clock = std::chrono::steady_clock;
  struct Running {
    std::string step;
    Clock::time_point start;
    bool active;
  };

  void Show();
  void Erase();

  bool _enabled;
  std::mutex _mutex;
  std::condition_variable _wake;
  bool _stop = false;
  bool _shown = false;
  std::string _phase;
  int _total = 0;
  int _done = 0;
  std::vector<Running> _running;
  std::thread _painter;
};

// RAII bracket around one step.
class VexCldToolProgressStep {
 public:
  VexCldToolProgressStep(VexCldToolProgress& progress, const std::string& step)
      : _progress(progress), _slot(progress.Begin(step)) {}
  ~VexCldToolProgressStep() { _progress.End(_slot); }
  VexCldToolProgressStep(const VexCldToolProgressStep&) = delete;
  VexCldToolProgressStep& operator=(const VexCldToolProgressStep&) = delete;

 private:
  VexCldToolProgress& _progress;
  int _slot;
};

}  // namespace vexcld::tool

#endif
