// Paints the progress line from a background thread, ten times a second, while a step has
// run for at least half a second. Nothing of it goes to stdout.
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace vexcld::tool {

namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(500);
constexpr auto kRepaint = std::chrono::milliseconds(100);

void WriteStderr(const std::string& text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write may accept only part of the text, so the loop goes on from the first byte not yet
    // written.
    const ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written <= 0) return;  // a progress line is not worth an error
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

// Painting needs a terminal on stderr; with output redirected to a file no thread starts, though
// steps are still recorded.
VexCldToolProgress::VexCldToolProgress(bool enabled)
    : _enabled(enabled && ::isatty(STDERR_FILENO) == 1) {
  if (!_enabled) return;
  _painter = std::thread([this] {
    std::unique_lock<std::mutex> lock(_mutex);
    while (!_stop) {
      // The wait releases the mutex, letting Begin and End run between repaints. A spurious
      // wake-up only repaints early.
      _wake.wait_for(lock, kRepaint);
      if (!_stop) Show();
    }
    Erase();
  });
}

VexCldToolProgress::~VexCldToolProgress() {
  if (!_enabled) return;
  {
    // The lock must be released before join, because the painter needs the mutex to leave its
    // wait.
    std::lock_guard<std::mutex> lock(_mutex);
    _stop = true;
  }
  _wake.notify_all();
  _painter.join();
}

void VexCldToolProgress::StartPhase(const std::string& phase, int total) {
  std::lock_guard<std::mutex> lock(_mutex);
  _phase = phase;
  _total = total;
  _done = 0;
}

int VexCldToolProgress::Begin(const std::string& step) {
  std::lock_guard<std::mutex> lock(_mutex);
  for (std::size_t i = 0; i < _running.size(); ++i) {
    if (!_running[i].active) {
      // Finished slots are reused, so the list grows only to the largest number of steps running
      // at once. Callers hold an index, which stays valid when the vector reallocates.
      _running[i] = {step, Clock::now(), true};
      return static_cast<int>(i);
    }
  }
  _running.push_back({step, Clock::now(), true});
  return static_cast<int>(_running.size() - 1);
}

void VexCldToolProgress::End(int slot) {
  std::lock_guard<std::mutex> lock(_mutex);
  _running[static_cast<std::size_t>(slot)].active = false;
  ++_done;
  if (_enabled) Show();
}

// Called with the mutex held.
void VexCldToolProgress::Show() {
  const Clock::time_point now = Clock::now();
  const Running* oldest = nullptr;
  int others = 0;
  for (const Running& running : _running) {
    if (!running.active) continue;
    if (oldest == nullptr || running.start < oldest->start) oldest = &running;
    // Counts the oldest step too, hence the minus one below: three running steps print as the
    // oldest and "+2 more".
    ++others;
  }
  if (oldest == nullptr || now - oldest->start < kShowAfter) {
    Erase();
    return;
  }
  const double seconds = std::chrono::duration<double>(now - oldest->start).count();
  char line[256];
  // The line starts with a carriage return and an erase sequence, so a shorter text leaves no
  // remains of a longer one. snprintf cuts off what exceeds the buffer.
  std::snprintf(line, sizeof line, "\r\x1b[Kvexcld %s: %s%s (%d of %d done) %.1f s",
                _phase.c_str(), oldest->step.c_str(),
                others > 1 ? (" +" + std::to_string(others - 1) + " more").c_str() : "",
                _done, _total, seconds);
  WriteStderr(line);
  _shown = true;
}

void VexCldToolProgress::Erase() {
  if (!_shown) return;
  WriteStderr("\r\x1b[K");
  _shown = false;
}

}  // namespace vexcld::tool
