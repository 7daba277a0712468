// The engine's side of its deliveries: the handling lock, the engine's
// threads, the events and what follows a background sending, asked of the
// session and of the exception being handled.
#pragma once

#include "exceptionlog/DeliveryHost.h"

struct TEngineSession;
struct THandledException;

class TEngineDeliveryHost final : public IDeliveryHost {
 public:
  TEngineDeliveryHost(TEngineSession& session, THandledException& exception)
      : session_(session), exception_(exception) {}

  void LockHandling() override;
  void UnlockHandling() override;
  void ExcludeThread(std::uint32_t threadId, bool excluded) override;
  void HandlingEnded() override;
  void FireAction(const TDovaroExceptionRecord& record, int action, bool& flag) override;
  void FireError(const TDovaroExceptionRecord& record, int action, bool& retry) override;
  void FireList(TListEvent event, TDovaroExceptionRecord& record,
                std::vector<std::string>& lines) override;
  void CheckCrashBurst() override;
  void DeleteTemporaryFiles() override;
  void DropKeptStack() override;
  void ApplyTerminateRequest() override;

 private:
  TEngineSession& session_;
  THandledException& exception_;
};
