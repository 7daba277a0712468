// The serialising lock of handling: recursive, so that event callbacks run
// by the raising thread (which holds it while it waits) can come back.
#pragma once

class THandlingLock {
 public:
  THandlingLock();
  ~THandlingLock();
  THandlingLock(const THandlingLock&) = delete;
  THandlingLock& operator=(const THandlingLock&) = delete;
  void lock();
  bool try_lock();
  void unlock();

 private:
  alignas(8) unsigned char section_[24];  // the system's critical section
};
