// What the nested shell's two halves on DOS share: the start-up makes ready what the EXEC reads
// (start_up_exec.cpp), and the EXEC runs once the start-up is done (after_shell_exec.cpp).
#pragma once

#include <stdint.h>

#include "capture/dos/exec_program.hpp"

// DOS's error codes that run_command reports.
constexpr int16_t file_not_found = 2;
constexpr int16_t path_not_found = 3;
constexpr int16_t not_enough_memory = 8;
constexpr int16_t bad_format = 11;
// Not DOS's: COMSPEC names a device, which DOS would open and load as a program of no bytes.
constexpr int16_t names_a_device = 0x7F00;

// The EXEC's parameter block, and where the value of COMSPEC lies in the environment.
extern exec_parameters shell_parameters;
extern uint16_t interpreter_at;

// Makes ready what the EXEC reads, with the tail of the command, or an empty one for the nested
// shell (nullptr): 0, or the result of run_nested_shell when nothing can start. Part of the
// start-up: it runs before the start-up ends.
int16_t prepare_exec(const char* command);
