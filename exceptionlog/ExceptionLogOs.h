// The operating system's exceptions: the first look at every exception of
// the process (a vectored handler: the runtime's conversion into an
// exception object), the last-chance filter, and our runtime's handler for
// C++ exceptions nothing handles.
#pragma once

struct TEngineSession;
struct THandledException;
struct TLastException;

void InstallOsInterception(TEngineSession& session);
void RemoveOsInterception(TEngineSession& session);
// The last-chance filter alone, set at the unit's start (the previous filter
// is kept and restored at its end).
void InstallLastChanceFilter(TEngineSession& session);
void RemoveLastChanceFilter(TEngineSession& session);

// The conversion of an operating-system exception into our runtime's object
// (kept in `last` until the next), with the record and context copied into
// the ThreadBlock; with `handleNow`, OnRaise follows outside the main
// thread's ordinary run.
const void* ConvertOsException(TEngineSession& session, THandledException& exception,
                               TLastException& last, const void* osRecord, const void* context,
                               bool handleNow);
