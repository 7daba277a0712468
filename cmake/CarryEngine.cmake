# Makes an executable or DLL of ours or of a user carry the exception engine:
#
#   vipc_carry_engine(<target> OPTIONS <options file> [STRIPPED_COPY <file>])
#
# The target gets the engine's layers, the raise stubs with their wrap
# options, the engine's own heap, the module's C++ heap with leak detection
# (on when the options file's LeakFlags has LeakDetectionOn), the registration of its unwind tables, the
# templates and pictures of the dialogs and of the delivery window, and, after
# every link, the debug block of its own code and the ELDATA block written
# from the options file (with the options file's debug password). The module
# still starts and ends the engine from its entry (StartEngineUnits at start,
# EndEngineUnits at the end, exceptionlog/EngineStartup.h).
#
# STRIPPED_COPY also writes a copy of the module without its DWARF, as a
# release ships it, with an ELDATA block of its own (strip keeps the resource
# directory of the link, so the block is written after the copy is taken).
# Steps that must run before the ELDATA block are POST_BUILD commands added
# before this call.
function(vipc_carry_engine target)
  cmake_parse_arguments(C "" "OPTIONS;STRIPPED_COPY" "" ${ARGN})
  if(NOT C_OPTIONS)
    message(FATAL_ERROR "vipc_carry_engine(${target}): OPTIONS <options file> is required")
  endif()
  get_filename_component(options ${C_OPTIONS} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE
    vipc_exceptionlog
    vipc_delivery_run
    vipc_dialog_resources
    vipc_delivery_resources
    vipc_raise_wraps
    vipc_engine_heap
    vipc_tracking_operators
    vipc_unwind_registration)

  set(debug_stream ${CMAKE_BINARY_DIR}/bin/${target}.dbg)
  vipc_generate_debug_block(${target} OUTPUT ${debug_stream} OPTIONS ${options})
  set(modules $<TARGET_FILE:${target}>)
  if(C_STRIPPED_COPY)
    vipc_stripped_copy(${target} ${C_STRIPPED_COPY})
    list(APPEND modules ${C_STRIPPED_COPY})
  endif()
  foreach(module ${modules})
    vipc_embed_eldata(${target} MODULE ${module} OPTIONS ${options} DEBUG_STREAM ${debug_stream})
  endforeach()
endfunction()
