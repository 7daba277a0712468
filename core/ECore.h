// The options unit of the engine: the option record, the ELDATA container, the
// module registration and the services other parts use. Include this header
// for all of them.
#pragma once

#include "options/ECoreEldata.h"
#include "core/ECoreModules.h"
#include "options/ECoreOptionFlags.h"
#include "options/ECoreOptionStream.h"
#include "options/ECoreOptions.h"
#include "core/ECoreOptionsEx.h"
#include "options/ECoreServices.h"
#include "core/ECoreSharedArea.h"
#include "core/EngineContext.h"

// Unit start, the guarded step "ECore.Init": attaches the engine context (it
// must outlive ECoreDone) and registers the current module with its ELDATA
// block. Unit end, "ECore.Done": releases the module's shared options area
// and detaches the context. Failures go to the unit-step reporter; neither
// raises.
void ECoreInit(TEngineContext& context) noexcept;
void ECoreDone() noexcept;
