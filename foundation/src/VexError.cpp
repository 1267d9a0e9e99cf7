#include "VexFoundation/VexError.h"

#include <cstdio>
#include <cstring>

namespace {
// The error being raised on this thread: filled by the makers, copied out by Throw.
thread_local VexError pendingError(VexErrorKind::IndexOutOfRange, 0, 0, 0);
}  // namespace

VexError::VexError(VexErrorKind kind, int index, int low, int high) noexcept
    : _kind(kind), _index(index), _low(low), _high(high) {
  Format();
}

VexError::~VexError() = default;

void VexError::Format() noexcept {
  const char* place = _file[0] != '\0' ? _file : "unknown place";
  if (_kind == VexErrorKind::IndexOutOfRange) {
    std::snprintf(_message, sizeof _message, "index %d out of range [%d, %d) at %s:%d", _index, _low,
                  _high, place, _line);
  } else {
    std::snprintf(_message, sizeof _message, "null pointer at %s:%d", place, _line);
  }
}

void VexError::Throw(const char* file, int line) const {
  VexError raised(*this);
  raised._line = line;
  raised._file[0] = '\0';
  if (file != nullptr) std::snprintf(raised._file, sizeof raised._file, "%s", file);
  raised.Format();
  throw raised;
}

VexError* VexKelIndexOutOfRangeError(int index, int low, int high) noexcept {
  pendingError = VexError(VexErrorKind::IndexOutOfRange, index, low, high);
  return &pendingError;
}

VexError* VexKelThrowFunction(VexError* error, char* /*file*/, int /*line*/) noexcept { return error; }

void VexKelnull(char* file, int line) {
  pendingError = VexError(VexErrorKind::NullPointer, 0, 0, 0);
  pendingError.Throw(file, line);
}
