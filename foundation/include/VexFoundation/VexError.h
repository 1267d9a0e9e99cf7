// Errors raised by the foundation, and the functions that raise them.
//
// Raising always happens in three steps, as the callers write it:
//   VexKelThrowFunction(VexKelIndexOutOfRangeError(i, low, high), nullptr, 0)->Throw(file, line);
// The first two steps fill a per-thread error record (no heap); Throw copies that record
// into a VexError thrown by value, so nothing of the error stays behind once it is caught.
#ifndef VEXFOUNDATION_VEXERROR_H
#define VEXFOUNDATION_VEXERROR_H

#include <exception>

#include "VexFoundationExport.h"

enum class VexErrorKind : int {
  IndexOutOfRange = 1,  // an index outside [low, high)
  NullPointer = 2,      // a pointer that must be set was null
};

class VEXFND_API VexError : public std::exception {
 public:
  VexError(VexErrorKind kind, int index, int low, int high) noexcept;
  VexError(const VexError&) noexcept = default;
  VexError& operator=(const VexError&) noexcept = default;
  ~VexError() override;

  VexErrorKind GetKind() const noexcept { return _kind; }
  // Index range, for IndexOutOfRange: the index asked for and the valid range [low, high).
  int GetIndex() const noexcept { return _index; }
  int GetLow() const noexcept { return _low; }
  int GetHigh() const noexcept { return _high; }
  // Where Throw was called from ("" and 0 when no place was given).
  const char* GetFile() const noexcept { return _file; }
  int GetLine() const noexcept { return _line; }
  // One line: kind, range and place.
  const char* what() const noexcept override { return _message; }

  // Records the place and throws a copy of this error. Does not return.
  [[noreturn]] void Throw(const char* file, int line) const;

 private:
  void Format() noexcept;

  VexErrorKind _kind;
  int _index;
  int _low;
  int _high;
  int _line = 0;
  char _file[128] = {};
  char _message[256] = {};
};

// Makes the index error for `index` outside [low, high). The record is per thread and is
// overwritten by the next error made on the same thread.
VEXFND_API VexError* VexKelIndexOutOfRangeError(int index, int low, int high) noexcept;

// Passes an error on to be raised; `file` and `line` name the raising function when given.
// Returns the error to raise.
VEXFND_API VexError* VexKelThrowFunction(VexError* error, char* file, int line) noexcept;

// Raises the null-pointer error. Does not return.
[[noreturn]] VEXFND_API void VexKelnull(char* file, int line);

#endif
